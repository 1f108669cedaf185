/** @file
  HECI bus connections to ME clients: enumeration, client properties,
  connect and disconnect, flow control, and sending and receiving client
  messages within the client's maximum message length.
**/

#include <Zr/Pool.h>

#include "MeUpdateClient.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/MeInterface.h>
}

namespace MeClient {

namespace {

constexpr UINT32 kDevice = 0;

// Bus message commands and their answers (answer = command | 0x80).
constexpr UINT8 kHostEnumeration = 4;
constexpr UINT8 kClientProperties = 5;
constexpr UINT8 kConnect = 6;
constexpr UINT8 kDisconnect = 7;
constexpr UINT8 kFlowControl = 8;
constexpr UINT8 kAnswer = 0x80;

constexpr UINTN kEnumerationAnswer = 36;
constexpr UINTN kPropertiesAnswer = 28;
constexpr UINTN kFlowControlSize = 8;
constexpr UINT32 kEnumerationTries = 3;
constexpr UINTN kMaxClients = 256;
constexpr UINTN kGrantRetryStallUs = 40'000'000;

constexpr EFI_GUID kFirmwareUpdateGuid = {0x309DCDE8, 0xCCB1, 0x4062, {0x8F, 0x78, 0x60, 0x01, 0x15, 0xA3, 0x43, 0x27}};
constexpr EFI_GUID kMkhiGuid = {0x8E6A6715, 0x9ABC, 0x4043, {0x88, 0xEF, 0x9E, 0x39, 0xC6, 0xF6, 0x3E, 0x0F}};
constexpr EFI_GUID kSensorHubGuid = {0xDD17041C, 0x09EA, 0x4B17, {0xA2, 0x71, 0x5B, 0x98, 0x98, 0x67, 0xEC, 0x65}};
constexpr EFI_GUID kFileClientGuid = {0x4FCC395C, 0xA9E5, 0x4647, {0xBC, 0x68, 0x47, 0xBA, 0xD7, 0xCC, 0x6B, 0xD3}};

constinit ZR_ME_INTERFACE_PROTOCOL *gMe = nullptr;
constinit UINT32 gLastDevice = 0xFFFFFFFF;

/// A bus message: 4 bytes (command, ME address, host address, reserved) or more.
Code SendBus(UINT8 Command, UINT8 MeAddress, UINT8 HostAddress = 1)
{
  UINT32 Message[2] = {
    static_cast<UINT32>(Command) | static_cast<UINT32>(MeAddress) << 8 | static_cast<UINT32>(HostAddress) << 16, 0};
  UINT32 Length = (Command == kFlowControl) ? kFlowControlSize : 4;
  return EFI_ERROR(MeInterface()->SendMessage(kDevice, Message, Length, 0, 0)) ? kTransportFailed : kOk;
}

/// Reads one message into Buffer (a whole number of dwords).
EFI_STATUS Read(UINT32 *Buffer, UINT32 Capacity, UINT32 *Length)
{
  *Length = Capacity;
  return MeInterface()->ReadMessage(kDevice, 1, Buffer, Length);
}

Code ReadBusAnswer(UINT8 Expected, UINT32 *Buffer, UINT32 Capacity, UINT32 *Length)
{
  EFI_STATUS Status = Read(Buffer, Capacity, Length);
  if (Status == EFI_TIMEOUT) {
    return kFlowControlFailed;
  }
  if (EFI_ERROR(Status) || (*Length < 4) || ((Buffer[0] & 0xFF) != Expected)) {
    return kTransportFailed;
  }
  return kOk;
}

CONST EFI_GUID *GuidOf(UINT8 Selector, UINT8 MkhiVersion)
{
  switch (Selector) {
  case kFirmwareUpdateClient: return &kFirmwareUpdateGuid;
  case kMkhiClient: return &kMkhiGuid;
  case kSensorHubClient: return (MkhiVersion == 1) ? &kMkhiGuid : &kSensorHubGuid;
  case kFileClient: return &kFileClientGuid;
  default: return nullptr;
  }
}

Code Enumerate()
{
  UINT32 Answer[kEnumerationAnswer / 4] = {};
  for (UINT32 Try = 0; Try < kEnumerationTries; Try++) {
    if (SendBus(kHostEnumeration, 0, 0) != kOk) {
      return kClientNotFound;
    }
    UINT32 Length = sizeof Answer;
    EFI_STATUS Status = Read(Answer, sizeof Answer, &Length);
    if (Status == EFI_TIMEOUT) {
      continue;
    }
    if (EFI_ERROR(Status) || (Length < 4) || ((Answer[0] & 0xFF) != (kHostEnumeration | kAnswer))) {
      return kClientNotFound;
    }
    return kOk;
  }
  return kClientNotFound;
}

/// The properties of the client with Guid: scans client indexes 0-255.
Code FindClient(CONST EFI_GUID &Guid, Connection *Client)
{
  for (UINTN Index = 0; Index < kMaxClients; Index++) {
    UINT32 Request[1] = {static_cast<UINT32>(kClientProperties) | static_cast<UINT32>(Index) << 8};
    if (EFI_ERROR(MeInterface()->SendMessage(kDevice, Request, sizeof Request, 0, 0))) {
      return kClientNotFound;
    }
    UINT32 Answer[kPropertiesAnswer / 4] = {};
    UINT32 Length = sizeof Answer;
    if (EFI_ERROR(Read(Answer, sizeof Answer, &Length)) || (Length < kPropertiesAnswer)) {
      return kClientNotFound;
    }
    Zr::ByteView Bytes = Zr::BytesOf(Answer);
    if ((Bytes[0] != (kClientProperties | kAnswer)) || (Bytes[2] != 0) ||
        (CompareMem(&Bytes[4], &Guid, sizeof(EFI_GUID)) != 0)) {
      continue;
    }
    Client->MeAddress = Bytes[1];
    Client->ProtocolVersion = Bytes[20];
    Client->Fixed = Bytes[22] != 0;
    if (Client->Fixed) {
      Client->MeAddress = Bytes[22];
    }
    Zr::ReadLe(Bytes, 24, &Client->MaxMessageLength);
    return kOk;
  }
  return kClientNotFound;
}

}  // namespace

ZR_ME_INTERFACE_PROTOCOL *MeInterface()
{
  if (gMe == nullptr) {
    VOID *Interface = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gZrMeInterfaceProtocolGuid, nullptr, &Interface))) {
      gMe = static_cast<ZR_ME_INTERFACE_PROTOCOL *>(Interface);
    }
  }
  return gMe;
}

Code DisconnectMeClient(Connection *Client)
{
  if ((Client == nullptr) || !Client->Connected) {
    return kOk;
  }
  Client->Connected = FALSE;
  if (Client->Fixed) {
    return kOk;
  }
  UINT32 Answer[2] = {};
  UINT32 Length = 0;
  if ((SendBus(kDisconnect, Client->MeAddress) != kOk) ||
      (ReadBusAnswer(kDisconnect | kAnswer, Answer, sizeof Answer, &Length) != kOk) ||
      (((Answer[0] >> 24) & 0xFF) != 0)) {
    return kDisconnectFailed;
  }
  return kOk;
}

Code ConnectMeClient(UINT8 Selector, Connection *Client)
{
  if ((Client == nullptr) || (MeInterface() == nullptr)) {
    return kTransportFailed;
  }
  if ((Selector != kFirmwareUpdateClient) && (Selector != kMkhiClient) && (Selector != kSensorHubClient) &&
      (Selector != kFileClient)) {
    return kInvalidArgument;
  }
  if (gLastDevice != kDevice) {
    MeInterface()->ResetInterface(kDevice);
    gLastDevice = kDevice;
  }
  if (Client->Connected) {
    DisconnectMeClient(Client);
  }
  Code Result = Enumerate();
  if (Result != kOk) {
    return Result;
  }
  // Selector 21 talks to MKHI itself when MKHI reports protocol version 1.
  UINT8 MkhiVersion = 0;
  if (Selector == kSensorHubClient) {
    Connection Mkhi = {};
    if (FindClient(kMkhiGuid, &Mkhi) == kOk) {
      MkhiVersion = Mkhi.ProtocolVersion;
    }
  }
  *Client = {};
  Client->Guid = *GuidOf(Selector, MkhiVersion);
  Result = FindClient(Client->Guid, Client);
  if (Result != kOk) {
    return Result;
  }
  if (!Client->Fixed) {
    UINT32 Answer[2] = {};
    UINT32 Length = 0;
    if ((SendBus(kConnect, Client->MeAddress) != kOk) ||
        (ReadBusAnswer(kConnect | kAnswer, Answer, sizeof Answer, &Length) != kOk) ||
        ((((Answer[0] >> 24) & 0xFF) & ~static_cast<UINT32>(BIT1)) != 0)) {
      return kTransportFailed;
    }
    UINT32 Grant[2] = {};
    if (ReadBusAnswer(kFlowControl, Grant, sizeof Grant, &Length) != kOk) {
      return kFlowControlFailed;
    }
  }
  Client->Connected = TRUE;
  return kOk;
}

Code SendToMeClient(Connection *Client, Zr::ByteView Message)
{
  if ((Client == nullptr) || !Client->Connected || Message.Empty()) {
    return kTransportFailed;
  }
  if (Message.Size() > Client->MaxMessageLength) {
    return kMessageTooLarge;
  }
  if (!Client->Fixed && (SendBus(kFlowControl, Client->MeAddress) != kOk)) {
    return kFlowControlFailed;
  }
  // The interface takes dwords; the copy pads the last one.
  Zr::PoolPtr<UINT32> Copy = Zr::AllocateZeroed<UINT32>((Message.Size() + 3) / 4);
  if (!Copy) {
    return kOutOfMemory;
  }
  CopyMem(Copy.Get(), Message.Data(), Message.Size());
  EFI_STATUS Status = MeInterface()->SendMessage(kDevice, Copy.Get(), static_cast<UINT32>(Message.Size()),
                                                 Client->Fixed ? 0 : 1, Client->MeAddress);
  return EFI_ERROR(Status) ? kTransportFailed : kOk;
}

Code ReceiveFromMeClient(Connection *Client, Zr::MutableByteView Buffer, UINTN *Length)
{
  if ((Client == nullptr) || (Length == nullptr) || (Client->MaxMessageLength == 0)) {
    return kTransportFailed;
  }
  UINTN Capacity = (static_cast<UINTN>(Client->MaxMessageLength) + 3) & ~static_cast<UINTN>(3);
  Zr::PoolPtr<UINT32> Incoming = Zr::AllocateZeroed<UINT32>(Capacity / 4);
  if (!Incoming) {
    return kOutOfMemory;
  }
  UINT32 Got = 0;
  if (EFI_ERROR(MeClient::Read(Incoming.Get(), static_cast<UINT32>(Capacity), &Got))) {
    return kTransportFailed;
  }
  BOOLEAN Grant = (Got == kFlowControlSize) && ((Incoming[0] & 0xFF) == kFlowControl);
  if (Grant) {
    // A grant came first: the answer follows it.
    EFI_STATUS Status = MeClient::Read(Incoming.Get(), static_cast<UINT32>(Capacity), &Got);
    if (Status == EFI_TIMEOUT) {
      gBS->Stall(kGrantRetryStallUs);
      Status = MeClient::Read(Incoming.Get(), static_cast<UINT32>(Capacity), &Got);
    }
    if (EFI_ERROR(Status)) {
      return kTransportFailed;
    }
  } else if (Client->Connected && !Client->Fixed) {
    UINT32 Next[2] = {};
    UINT32 NextLength = 0;
    if (ReadBusAnswer(kFlowControl, Next, sizeof Next, &NextLength) != kOk) {
      return kFlowControlFailed;
    }
  }
  if ((Got > Capacity) || (Got > Buffer.Size())) {
    return kMessageTooLarge;
  }
  CopyMem(Buffer.Data(), Incoming.Get(), Got);
  *Length = Got;
  return kOk;
}

Code TransactWithMeClient(UINT8 Selector, Zr::ByteView Request, Zr::MutableByteView Reply, UINTN MinReply,
                          UINTN *Length)
{
  Connection Client = {};
  Code Result = ConnectMeClient(Selector, &Client);
  if (Result == kOk) {
    Result = SendToMeClient(&Client, Request);
  }
  if (Result == kOk) {
    Result = ReceiveFromMeClient(&Client, Reply, Length);
  }
  if ((Result == kOk) && (*Length < MinReply)) {
    Result = kWrongLength;
  }
  Code Closed = DisconnectMeClient(&Client);
  return (Result != kOk) ? Result : Closed;
}

}  // namespace MeClient
