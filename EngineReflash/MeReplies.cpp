/** @file
  Checking and reading the answers of the ME's clients.
**/

#include "MeReplies.h"

namespace MeReply {

namespace {

using namespace MeClient;

struct StatusPair {
  UINT32 MeStatus;
  Code Result;
};

// Only 0 = success is relied on; the other rows keep distinct failures
// apart in the debug log.
constexpr StatusPair kFirmwareUpdateStatuses[] = {
  {0, kOk}, {1, 601}, {2, 602}, {3, 603},  {4, 604},  {5, 605},  {6, 606},
  {7, 607}, {8, 608}, {9, 609}, {10, 610}, {11, 611}, {12, 612}, {0x5A, 690},
};

constexpr StatusPair kMkhiResults[] = {
  {0, kOk},
  {129, kPartitionNotFound},
};

constexpr StatusPair kSensorHubStatuses[] = {
  {0, kOk}, {1, kOk}, {2, 702}, {3, 703}, {4, 704},
};

template <UINTN N>
Code Map(const StatusPair (&Table)[N], UINT32 MeStatus)
{
  for (const StatusPair &Pair : Table) {
    if (Pair.MeStatus == MeStatus) {
      return Pair.Result;
    }
  }
  return kInvalidArgument;
}

UINT32 Read32(Zr::ByteView Bytes, UINTN Offset)
{
  UINT32 Value = 0;
  Zr::ReadLe(Bytes, Offset, &Value);
  return Value;
}

UINT16 Read16(Zr::ByteView Bytes, UINTN Offset)
{
  UINT16 Value = 0;
  Zr::ReadLe(Bytes, Offset, &Value);
  return Value;
}

constexpr UINT32 kFwuGetInfoReply = 27;
constexpr UINT32 kFwuStartReply = 3;
constexpr UINT32 kFwuDataReply = 5;
constexpr UINT32 kFwuEndReply = 7;

/// Command word at 0 and the ME status at 4 of a firmware-update answer.
Code CheckFwuReply(Zr::ByteView Reply, UINTN MinSize, UINT32 Command)
{
  if (Reply.Size() < MinSize) {
    return kWrongLength;
  }
  if (Read32(Reply, 0) != Command) {
    return kWrongCommand;
  }
  return MapFirmwareUpdateStatus(Read32(Reply, 4));
}

UINT16 BcdToDecimal(UINT16 Bcd)
{
  return static_cast<UINT16>(((Bcd >> 12) & 0xF) * 1000 + ((Bcd >> 8) & 0xF) * 100 + ((Bcd >> 4) & 0xF) * 10 +
                             (Bcd & 0xF));
}

}  // namespace

Code MapFirmwareUpdateStatus(UINT32 MeStatus)
{
  return Map(kFirmwareUpdateStatuses, MeStatus);
}

Code MapMkhiResult(UINT32 MeResult)
{
  return Map(kMkhiResults, MeResult);
}

Code MapSensorHubStatus(UINT32 MeStatus)
{
  return Map(kSensorHubStatuses, MeStatus);
}

Code ParseImageVersion(Zr::ByteView Reply, MeImage::MeVersion *Version)
{
  if (Reply.Size() < 4) {
    return kWrongLength;
  }
  Code Result = MapMkhiResult(Reply[3]);
  if (Result != kOk) {
    return Result;
  }
  if (Reply.Size() < kImageVersionReplySize) {
    return kWrongLength;
  }
  if (Read32(Reply, 4) != 1) {
    return kPartitionNotFound;
  }
  constexpr UINTN kEntry = 8 + 12;
  *Version = {Read16(Reply, kEntry), Read16(Reply, kEntry + 2), Read16(Reply, kEntry + 4), Read16(Reply, kEntry + 6)};
  return kOk;
}

Code ParseMkhiRule(Zr::ByteView Reply, UINT32 *Rule)
{
  if (Reply.Size() < kRuleReplyMinSize) {
    return kWrongLength;
  }
  Code Result = MapMkhiResult(Reply[3]);
  if (Result != kOk) {
    return Result;
  }
  if (Reply[8] != 4) {
    return kWrongLength;
  }
  *Rule = Read32(Reply, 9);
  return kOk;
}

Code ParseSensorHub(Zr::ByteView Reply, UINT8 *First, UINT8 *Version)
{
  if (Reply.Size() < 4) {
    return kWrongLength;
  }
  Code Result = MapSensorHubStatus(Reply[3]);
  if (Result != kOk) {
    return Result;
  }
  if ((Reply.Size() < 10) || (Read32(Reply, 4) != 2)) {
    return kWrongLength;
  }
  *First = Reply[8];
  *Version = Reply[9];
  return kOk;
}

Code ParseFileWrite(Zr::ByteView Reply)
{
  if (Reply.Size() < kFileWriteReplySize) {
    return kWrongLength;
  }
  if (Read16(Reply, 0) != 1) {
    return kWrongCommand;
  }
  if (Read16(Reply, 2) != 4) {
    return kWrongLength;
  }
  return (Read32(Reply, 4) == 0) ? kOk : kFileWriteRefused;
}

Code ParseGetInfo(Zr::ByteView Reply, MeImage::ListedPartition (&Listed)[kMaxListedPartitions], UINTN *Count)
{
  *Count = 0;
  Code Result = CheckFwuReply(Reply, 24, kFwuGetInfoReply);
  if (Result != kOk) {
    return Result;
  }
  UINT32 Partitions = Read32(Reply, 20);
  if (Partitions > kMaxListedPartitions) {
    return kTooManyPartitions;
  }
  constexpr UINTN kEntries = 24, kEntrySize = 48;
  if (!Reply.Holds(kEntries, Partitions * kEntrySize)) {
    return kWrongLength;
  }
  for (UINT32 Index = 0; Index < Partitions; Index++) {
    UINTN Entry = kEntries + Index * kEntrySize;
    Listed[Index] = {Read32(Reply, Entry), Read32(Reply, Entry + 24)};
  }
  *Count = Partitions;
  return kOk;
}

Code ParseStart(Zr::ByteView Reply)
{
  return CheckFwuReply(Reply, kStartReplySize, kFwuStartReply);
}

Code ParseData(Zr::ByteView Reply)
{
  if (Reply.Size() != kDataReplySize) {
    return kWrongLength;
  }
  return CheckFwuReply(Reply, kDataReplySize, kFwuDataReply);
}

Code ParseEnd(Zr::ByteView Reply, UINT32 *ResetType)
{
  if (Reply.Size() != kEndReplySize) {
    return kWrongLength;
  }
  Code Result = CheckFwuReply(Reply, kEndReplySize, kFwuEndReply);
  *ResetType = Read32(Reply, 8);
  return Result;
}

BOOLEAN UpdateInProgress(UINT32 Hfsts2, UINT32 *Percent)
{
  if ((Hfsts2 >> 28) != 7) {
    return FALSE;
  }
  UINT32 Progress = (Hfsts2 >> 16) & 0x7F;
  if (Progress < 100) {
    *Percent = Progress;
    return TRUE;
  }
  if ((Progress == 100) && ((Hfsts2 & BIT23) == 0)) {
    *Percent = 0;
    return TRUE;
  }
  return FALSE;
}

UINT16 DecimalToBcd16(UINT16 Value)
{
  if (Value > 9999) {
    return 0;
  }
  return static_cast<UINT16>((Value / 1000) << 12 | ((Value / 100) % 10) << 8 | ((Value / 10) % 10) << 4 |
                             (Value % 10));
}

UINT32 VersionDword(const MeImage::MeVersion &Version)
{
  UINT16 Build = BcdToDecimal(DecimalToBcd16(Version.Build));
  return static_cast<UINT32>(Version.Major & 0xFF) << 24 | static_cast<UINT32>(Version.Hotfix & 0xFF) << 16 |
         static_cast<UINT32>(Build / 100) << 8 | static_cast<UINT32>(Build % 100);
}

BOOLEAN SameVersion(const MeImage::MeVersion &A, const MeImage::MeVersion &B)
{
  return (A.Major == B.Major) && (A.Minor == B.Minor) && (A.Hotfix == B.Hotfix) && (A.Build == B.Build);
}

}  // namespace MeReply
