/** @file
  PD image metadata, checksums, versions and result codes.
**/

#include "PdImageLayout.h"

namespace PdImage {

namespace {

struct TableFields {
  UINTN Signature;
  UINTN LastRow;
  UINTN Count;
  UINTN Checksum;
  UINTN RowSize;
};

constexpr TableFields kSingle = {0x3FD6, 0x3FC5, 0x3FC9, 0x3FC0, 64};
constexpr TableFields kDualA = {0x1FFD6, 0x1FFC5, 0x1FFC9, 0x1FFC0, 256};
constexpr TableFields kDualB = {0x1FED6, 0x1FEC5, 0x1FEC9, 0x1FEC0, 256};

struct InfoString {
  UINT32 Code;
  UINT16 StringId;
};

constexpr InfoString kInfoStrings[] = {
  {1, 6},  {2, 7},   {3, 8},   {4, 9},   {5, 10},  {6, 11},  {7, 12},  {8, 13},
  {9, 14}, {10, 15}, {11, 16}, {12, 18}, {13, 19}, {14, 20}, {15, 17},
};
constexpr UINT16 kEmptyInfoString = 5;

UINT32 Bcd(UINT16 Value)
{
  return ((Value / 10u) * 16u + Value % 10u) & 0xFFu;
}

}  // namespace

MetadataTable ReadTable(Zr::ByteView Payload, Table Which)
{
  const TableFields &Fields = (Which == Table::Single) ? kSingle : (Which == Table::DualA) ? kDualA : kDualB;
  MetadataTable Result = {};
  UINT16 Signature = 0, LastRow = 0;
  Result.Readable = Zr::ReadLe(Payload, Fields.Signature, &Signature) &&
                    Zr::ReadLe(Payload, Fields.LastRow, &LastRow) && Zr::ReadLe(Payload, Fields.Count, &Result.Count) &&
                    Zr::ReadLe(Payload, Fields.Checksum, &Result.Checksum);
  Result.Signed = Result.Readable && (Signature == kTableSignature);
  Result.Start = Result.Signed ? (static_cast<UINTN>(LastRow) + 1) * Fields.RowSize : 0;
  return Result;
}

BOOLEAN ChecksumMatches(Zr::ByteView Payload, const MetadataTable &Table)
{
  if (!Table.Readable || !Payload.Holds(Table.Start, Table.Count)) {
    return FALSE;
  }
  UINT8 Sum = 0;
  for (UINT8 Byte : Payload.Sub(Table.Start, Table.Count)) {
    Sum = static_cast<UINT8>(Sum + Byte);
  }
  return static_cast<UINT8>(0u - Sum) == Table.Checksum;
}

BOOLEAN ImageChecksumsMatch(Zr::ByteView Payload, BOOLEAN SingleImage)
{
  if (SingleImage) {
    return ChecksumMatches(Payload, ReadTable(Payload, Table::Single));
  }
  return ChecksumMatches(Payload, ReadTable(Payload, Table::DualA)) &&
         ChecksumMatches(Payload, ReadTable(Payload, Table::DualB));
}

Zr::ByteView VersionRecord(Zr::ByteView Payload, BOOLEAN SingleImage)
{
  MetadataTable Table = ReadTable(Payload, SingleImage ? Table::Single : Table::DualB);
  return Payload.Sub(Table.Start + kVersionRecordOffset, kVersionRecordSize);
}

BOOLEAN ImageVersion(Zr::ByteView Payload, BOOLEAN SingleImage, UINT16 (&Version)[4])
{
  Zr::ByteView Record = VersionRecord(Payload, SingleImage);
  if (Record.Empty()) {
    return FALSE;
  }
  Version[0] = static_cast<UINT16>(Record[15] >> 4);
  Version[1] = static_cast<UINT16>(Record[15] & 0x0F);
  Version[2] = 0;
  Version[3] = Record[14];
  return TRUE;
}

UINT8 ImageVersionByte(Zr::ByteView Payload, BOOLEAN SingleImage)
{
  if (SingleImage) {
    return 0;
  }
  Zr::ByteView Record = VersionRecord(Payload, FALSE);
  return Record.Empty() ? 0 : Record[15];
}

Order CompareVersions(CONST UINT16 (&Current)[4], CONST UINT16 (&New)[4])
{
  for (UINTN Word = 0; Word < 3; Word++) {
    if (New[Word] > Current[Word]) {
      return Order::Newer;
    }
    if (New[Word] < Current[Word]) {
      return Order::Older;
    }
  }
  return Order::Same;
}

UINT32 ManagerVersion(CONST UINT16 (&Version)[4])
{
  return (Bcd(Version[0]) << 8) | Bcd(Version[1]);
}

UINT32 LastAttemptStatus(EFI_STATUS Status)
{
  switch (Status) {
  case EFI_SUCCESS: return 0;
  case EFI_ACCESS_DENIED:
  case EFI_SECURITY_VIOLATION: return 5;
  case EFI_OUT_OF_RESOURCES:
  case EFI_VOLUME_FULL: return 2;
  case EFI_DEVICE_ERROR: return 4;
  case EFI_UNSUPPORTED: return 3;
  default: return 1;
  }
}

UINT16 DetailInfoStringId(UINT32 DetailCode)
{
  for (const InfoString &Row : kInfoStrings) {
    if (Row.Code == DetailCode) {
      return Row.StringId;
    }
  }
  return kEmptyInfoString;
}

}  // namespace PdImage
