/** @file
  Messages to the ME's clients: versions and the local-update rule (MKHI),
  the sensor hub's version and calibration file, and full and partial
  firmware updates with their status. The image is parsed and checked as a
  whole before the first byte goes to the ME.
**/

#include <Zr/Pool.h>

#include "MeReplies.h"
#include "MeUpdateClient.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/PciLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/MeInterface.h>
#include <Protocol/PciRootBridgeIo.h>
}

namespace MeClient {

namespace {

using MeImage::ListedPartition;
using MeImage::Region;

constexpr UINT32 kRuleId = 7;
constexpr UINT8 kDirectMeAddress = 7;
constexpr UINT32 kFwuGetInfo = 26;
constexpr UINT32 kFwuStart = 2;
constexpr UINT32 kFwuData = 4;
constexpr UINT32 kFwuEnd = 6;
constexpr UINTN kFwuStartSize = 90;
constexpr UINTN kFwuDataHeader = 11;
constexpr UINTN kFwuDataReserve = 12;
constexpr UINTN kEndStallUs = 100'000;
constexpr UINT64 kMeConfigAddress = 0x160000;  // 00:16.0, register 0
constexpr UINTN kHfsts2Offset = 0x48;

/// The firmware-update connection stays open from START to the final status.
constinit Connection gUpdate = {};

VOID Put32(UINT8 *At, UINT32 Value)
{
  CopyMem(At, &Value, sizeof Value);
}

Code Exchange(Connection *Client, Zr::ByteView Request, Zr::MutableByteView Reply, UINTN *Length)
{
  Code Result = SendToMeClient(Client, Request);
  return (Result == kOk) ? ReceiveFromMeClient(Client, Reply, Length) : Result;
}

Code GetInfo(Connection *Client, ListedPartition (&Listed)[MeReply::kMaxListedPartitions], UINTN *Count)
{
  UINT32 Request[2] = {kFwuGetInfo, 0};
  Zr::PoolPtr<UINT8> Reply = Zr::AllocateZeroed<UINT8>(MeReply::kGetInfoReplySize);
  if (!Reply) {
    return kOutOfMemory;
  }
  UINTN Length = 0;
  Code Result =
    Exchange(Client, Zr::BytesOf(Request), Zr::MutableByteView(Reply.Get(), MeReply::kGetInfoReplySize), &Length);
  return (Result == kOk) ? MeReply::ParseGetInfo(Zr::ByteView(Reply.Get(), Length), Listed, Count) : Result;
}

/// START, the data in chunks that fit the client, END.
Code SendImage(Connection *Client, Zr::ByteView Data, UINT8 Type, UINT32 Name, ProgressCallback Progress)
{
  if (Client->MaxMessageLength <= kFwuDataReserve) {
    return kMessageTooLarge;
  }
  UINT8 Start[kFwuStartSize] = {};
  Put32(&Start[0], kFwuStart);
  Put32(&Start[4], static_cast<UINT32>(Data.Size()));
  Start[12] = Type;
  Put32(&Start[46], Name);
  UINT8 Reply[MeReply::kStartReplySize] = {};
  UINTN Length = 0;
  Code Result = Exchange(Client, Zr::ByteView(Start, sizeof Start), Zr::MutableByteView(Reply, sizeof Reply), &Length);
  if ((Result != kOk) || ((Result = MeReply::ParseStart(Zr::ByteView(Reply, Length))) != kOk)) {
    return Result;
  }

  UINTN Chunk = Client->MaxMessageLength - kFwuDataReserve;
  Zr::PoolPtr<UINT8> Message = Zr::AllocateZeroed<UINT8>(kFwuDataHeader + Chunk);
  if (!Message) {
    return kOutOfMemory;
  }
  for (UINTN Sent = 0; Sent < Data.Size();) {
    UINTN Now = MIN(Chunk, Data.Size() - Sent);
    Put32(&Message[0], kFwuData);
    Put32(&Message[4], static_cast<UINT32>(Now));
    CopyMem(&Message[kFwuDataHeader], Data.Data() + Sent, Now);
    UINT8 DataReply[MeReply::kDataReplySize] = {};
    Result = Exchange(Client, Zr::ByteView(Message.Get(), kFwuDataHeader + Now),
                      Zr::MutableByteView(DataReply, sizeof DataReply), &Length);
    if ((Result != kOk) || ((Result = MeReply::ParseData(Zr::ByteView(DataReply, Length))) != kOk)) {
      return Result;
    }
    Sent += Now;
    if (Progress != nullptr) {
      Progress(Sent * 100 / Data.Size(), 100);
    }
  }

  // END is not answered now; the status poll reads its answer.
  UINT32 End = kFwuEnd;
  Result = SendToMeClient(Client, Zr::BytesOf(End));
  gBS->Stall(kEndStallUs);
  return Result;
}

/// The regions back to back in one buffer.
Code Gather(Zr::ByteView Image, const Region *Regions, UINTN Count, Zr::PoolPtr<UINT8> *Buffer, UINTN *Size)
{
  UINTN Total = 0;
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Regions[Index].Length > MAX_UINTN - Total) {
      return kImageTooSmall;
    }
    Total += Regions[Index].Length;
  }
  *Buffer = Zr::AllocateZeroed<UINT8>(Total);
  if (!*Buffer) {
    return kOutOfMemory;
  }
  UINTN At = 0;
  for (UINTN Index = 0; Index < Count; Index++) {
    Zr::ByteView Part = Image.Sub(Regions[Index].Offset, Regions[Index].Length);
    CopyMem(Buffer->Get() + At, Part.Data(), Part.Size());
    At += Part.Size();
  }
  *Size = Total;
  return kOk;
}

/// The partition names that a full or partial update needs the ME to list,
/// checked against the image before anything is sent.
Code OpenUpdate(ListedPartition (&Listed)[MeReply::kMaxListedPartitions], UINTN *Count)
{
  DisconnectMeClient(&gUpdate);
  Code Result = ConnectMeClient(kFirmwareUpdateClient, &gUpdate);
  if (Result == kOk) {
    Result = GetInfo(&gUpdate, Listed, Count);
  }
  if (Result != kOk) {
    DisconnectMeClient(&gUpdate);
  }
  return Result;
}

BOOLEAN DirectRequestsAllowed()
{
  ZR_ME_INTERFACE_PROTOCOL *Interface = MeInterface();
  UINT32 Mode = 0xFF;
  return (Interface != nullptr) && !EFI_ERROR(Interface->GetMeMode(&Mode)) && (Mode == 0);
}

}  // namespace

Code GetPartitionVersion(UINT32 Name, MeImage::MeVersion *Version)
{
  UINT32 Request[2] = {MeReply::MkhiHeader(0xFF, 0x1C), Name};
  UINT8 Reply[MeReply::kImageVersionReplySize] = {};
  UINTN Length = 0;
  Code Result =
    TransactWithMeClient(kMkhiClient, Zr::BytesOf(Request), Zr::MutableByteView(Reply, sizeof Reply), 4, &Length);
  return (Result == kOk) ? MeReply::ParseImageVersion(Zr::ByteView(Reply, Length), Version) : Result;
}

Code GetLocalUpdateRule(UINT32 *Rule)
{
  UINT32 Request[2] = {MeReply::MkhiHeader(3, 2), kRuleId};
  UINT8 Reply[32] = {};
  UINTN Length = 0;
  Code Result = TransactWithMeClient(kMkhiClient, Zr::BytesOf(Request), Zr::MutableByteView(Reply, sizeof Reply),
                                     MeReply::kRuleReplyMinSize, &Length);
  return (Result == kOk) ? MeReply::ParseMkhiRule(Zr::ByteView(Reply, Length), Rule) : Result;
}

BOOLEAN IsRuleLockActive()
{
  VOID *Marker = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrMeRuleLockMarkerGuid, nullptr, &Marker))) {
    return TRUE;
  }
  if (!DirectRequestsAllowed()) {
    return FALSE;
  }
  UINT32 Message[2] = {MeReply::MkhiHeader(0xFF, 0x1D), 0};
  UINT32 Length = 8;
  if (EFI_ERROR(MeInterface()->SendWithAck(0, Message, 4, &Length, 0, kDirectMeAddress)) || (Length < 8) ||
      (Message[1] != 0)) {
    return FALSE;
  }
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrMeRuleLockMarkerGuid, EFI_NATIVE_INTERFACE, nullptr);
  return TRUE;
}

Code SetLocalUpdateRuleValue(UINT8 Value)
{
  if (IsRuleLockActive() || !DirectRequestsAllowed()) {
    return kInvalidArgument;
  }
  UINT8 Message[16] = {};
  Put32(&Message[0], MeReply::MkhiHeader(3, 3));
  Put32(&Message[4], kRuleId);
  Message[8] = 4;
  Put32(&Message[9], Value);
  UINT32 Length = 8;
  EFI_STATUS Status =
    MeInterface()->SendWithAck(0, reinterpret_cast<UINT32 *>(Message), 13, &Length, 0, kDirectMeAddress);
  return (EFI_ERROR(Status) || (Length < 8)) ? kTransportFailed : kOk;
}

Code QuerySensorHub(UINT8 *First, UINT8 *Version)
{
  UINT8 Request[17] = {};
  Put32(&Request[0], MeReply::MkhiHeader(0x0A, 0x0A));
  UINT64 Word = 0x10002100;
  CopyMem(&Request[4], &Word, sizeof Word);
  Put32(&Request[12], 2);
  UINT8 Reply[64] = {};
  UINTN Length = 0;
  Code Result = TransactWithMeClient(kSensorHubClient, Zr::ByteView(Request, sizeof Request),
                                     Zr::MutableByteView(Reply, sizeof Reply), 4, &Length);
  return (Result == kOk) ? MeReply::ParseSensorHub(Zr::ByteView(Reply, Length), First, Version) : Result;
}

Code WriteSensorHubFile(Zr::ByteView Data)
{
  constexpr UINTN kHeader = 22;
  if (Data.Empty() || (Data.Size() > MAX_UINT16 - 18)) {
    return kInvalidArgument;
  }
  Zr::PoolPtr<UINT8> Message = Zr::AllocateZeroed<UINT8>(kHeader + Data.Size());
  if (!Message) {
    return kOutOfMemory;
  }
  UINT16 One = 1, Total = static_cast<UINT16>(Data.Size() + 18), Size = static_cast<UINT16>(Data.Size());
  CopyMem(&Message[0], &One, 2);
  CopyMem(&Message[2], &Total, 2);
  CopyMem(&Message[4], "bios2ish", 8);
  Put32(&Message[16], 0x00020001);
  CopyMem(&Message[20], &Size, 2);
  CopyMem(&Message[kHeader], Data.Data(), Data.Size());
  UINT8 Reply[MeReply::kFileWriteReplySize] = {};
  UINTN Length = 0;
  Code Result = TransactWithMeClient(kFileClient, Zr::ByteView(Message.Get(), kHeader + Data.Size()),
                                     Zr::MutableByteView(Reply, sizeof Reply), MeReply::kFileWriteReplySize, &Length);
  return (Result == kOk) ? MeReply::ParseFileWrite(Zr::ByteView(Reply, Length)) : Result;
}

Code FwuFullUpdate(Zr::ByteView Image, ProgressCallback Progress)
{
  if (Image.Empty()) {
    return kInvalidArgument;
  }
  if (Image.Size() < MeImage::kMinImageSize) {
    return kImageTooSmall;
  }
  // The layout is checked before the ME is asked anything.
  Region Regions[MeImage::kMaxRegions];
  UINTN RegionCount = 0;
  Code Result = MeImage::PlanFullUpdate(Image, Zr::Span<CONST ListedPartition>(), Regions, &RegionCount);
  if (Result != kOk) {
    return Result;
  }
  ListedPartition Listed[MeReply::kMaxListedPartitions];
  UINTN Count = 0;
  Result = OpenUpdate(Listed, &Count);
  if (Result == kOk) {
    Result = MeImage::PlanFullUpdate(Image, Zr::Span<CONST ListedPartition>(Listed, Count), Regions, &RegionCount);
  }
  Zr::PoolPtr<UINT8> Buffer;
  UINTN Size = 0;
  if (Result == kOk) {
    Result = Gather(Image, Regions, RegionCount, &Buffer, &Size);
  }
  if (Result == kOk) {
    Result = SendImage(&gUpdate, Zr::ByteView(Buffer.Get(), Size), 0, 0, Progress);
  }
  if (Result != kOk) {
    DisconnectMeClient(&gUpdate);
  }
  return Result;
}

Code FwuPartialUpdate(Zr::ByteView Image, UINT32 Name, UINT32 InstanceId, ProgressCallback Progress)
{
  if (Image.Empty()) {
    return kInvalidArgument;
  }
  ListedPartition Listed[MeReply::kMaxListedPartitions];
  UINTN Count = 0;
  Region Partition;
  // A zero-length listing checks everything but the ME's part first.
  Code Result = MeImage::PlanPartialUpdate(Image, Name, InstanceId, Zr::Span<CONST ListedPartition>(), &Partition);
  if ((Result != kOk) && (Result != kNotListedByMe)) {
    return Result;
  }
  Result = OpenUpdate(Listed, &Count);
  if (Result == kOk) {
    Result =
      MeImage::PlanPartialUpdate(Image, Name, InstanceId, Zr::Span<CONST ListedPartition>(Listed, Count), &Partition);
  }
  if (Result == kOk) {
    Result = SendImage(&gUpdate, Image.Sub(Partition.Offset, Partition.Length), 1, Name, Progress);
  }
  if (Result != kOk) {
    DisconnectMeClient(&gUpdate);
  }
  return Result;
}

Code FwuGetStatus(BOOLEAN *InProgress, UINT32 *Percent, Code *Status, UINT32 *ResetType)
{
  *InProgress = FALSE;
  *Status = kInvalidArgument;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge = nullptr;
  UINT8 Config[256] = {};
  if (EFI_ERROR(
        gBS->LocateProtocol(&gEfiPciRootBridgeIoProtocolGuid, nullptr, reinterpret_cast<VOID **>(&RootBridge))) ||
      EFI_ERROR(RootBridge->Pci.Read(RootBridge, EfiPciWidthUint8, kMeConfigAddress, sizeof Config, Config))) {
    return kConfigReadFailed;
  }
  UINT32 Hfsts2 = 0;
  Zr::ReadLe(Zr::ByteView(Config, sizeof Config), kHfsts2Offset, &Hfsts2);
  if (MeReply::UpdateInProgress(Hfsts2, Percent)) {
    *InProgress = TRUE;
    *Status = kOk;
    return kOk;
  }
  UINT8 Reply[64] = {};
  UINTN Length = 0;
  Code Result = ReceiveFromMeClient(&gUpdate, Zr::MutableByteView(Reply, sizeof Reply), &Length);
  DisconnectMeClient(&gUpdate);
  if (Result != kOk) {
    return Result;
  }
  *Status = MeReply::ParseEnd(Zr::ByteView(Reply, Length), ResetType);
  // A wrong answer is a failed poll; a refused update is a final status.
  return ((*Status == kWrongCommand) || (*Status == kWrongLength)) ? *Status : kOk;
}

}  // namespace MeClient
