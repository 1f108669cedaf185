/** @file
  Pure pieces of the system-information page.
**/

#include "SystemInfoText.h"

extern "C" {
#include <Library/PrintLib.h>
}

namespace {

constexpr UINTN SmbiosHeaderSize = 4;
constexpr UINTN LongTextLineLimit = 50;

}  // namespace

UINTN SmbiosRecordSize(CONST UINT8 *Record, UINTN Limit)
{
  if ((Record == nullptr) || (Limit < SmbiosHeaderSize) || (Record[1] < SmbiosHeaderSize)) {
    return 0;
  }
  // The strings follow the formatted area and end with two NULs (a record
  // without strings has just the two).
  for (UINTN At = Record[1]; At + 1 < Limit; At++) {
    if ((Record[At] == 0) && (Record[At + 1] == 0)) {
      return At + 2;
    }
  }
  return 0;
}

UINT8 SmbiosRecord::Byte(UINTN Offset, UINT8 Fallback) const
{
  UINT8 Value = Fallback;
  Zr::ReadLe(Formatted(), Offset, &Value);
  return Value;
}

UINT16 SmbiosRecord::Word(UINTN Offset, UINT16 Fallback) const
{
  UINT16 Value = Fallback;
  Zr::ReadLe(Formatted(), Offset, &Value);
  return Value;
}

UINT32 SmbiosRecord::Dword(UINTN Offset, UINT32 Fallback) const
{
  UINT32 Value = Fallback;
  Zr::ReadLe(Formatted(), Offset, &Value);
  return Value;
}

Zr::ByteView SmbiosRecord::String(UINTN Offset) const
{
  UINT8 Index = Byte(Offset);
  if ((Index == 0) || (Length() > Bytes.Size())) {
    return Zr::ByteView();
  }
  UINTN At = Length();
  for (UINT8 Number = 1; At < Bytes.Size(); Number++) {
    UINTN End = At;
    while ((End < Bytes.Size()) && (Bytes[End] != 0)) {
      End++;
    }
    if ((End == At) || (End == Bytes.Size())) {
      return Zr::ByteView();  // the end of the set, or no NUL inside
    }
    if (Number == Index) {
      return Bytes.Sub(At, End - At);
    }
    At = End + 1;
  }
  return Zr::ByteView();
}

UINTN WidenText(Zr::ByteView Ascii, CHAR16 *Text, UINTN Count)
{
  if ((Text == nullptr) || (Count == 0)) {
    return 0;
  }
  UINTN Length = 0;
  for (; (Length < Ascii.Size()) && (Length + 1 < Count) && (Ascii[Length] != 0); Length++) {
    Text[Length] = Ascii[Length];
  }
  Text[Length] = 0;
  return Length;
}

UINT32 CacheSizeKb(UINT16 SizeWord)
{
  return ((SizeWord & 0x8000) != 0) ? static_cast<UINT32>(SizeWord & 0x7FFF) * 64 : SizeWord;
}

VOID FormatCacheSize(UINT32 Kilobytes, CHAR16 *Text, UINTN Count)
{
  constexpr CONST CHAR16 *Units[] = {u" KB"_c16, u" MB"_c16, u" GB"_c16};
  UINT32 Value = Kilobytes;
  UINTN Unit = 0;
  while ((Value != 0) && ((Value % 1024) == 0) && (Unit + 1 < Zr::CountOf(Units))) {
    Value /= 1024;
    Unit++;
  }
  UnicodeSPrint(Text, Count * sizeof(CHAR16), u"%d%s"_c16, Value, (Value == 0) ? u""_c16 : Units[Unit]);
}

VOID FormatHexRight(UINT64 Value, UINTN Width, CHAR16 *Text, UINTN Count)
{
  constexpr CHAR16 Digits[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  CHAR16 Reversed[16];
  UINTN Length = 0;
  do {
    Reversed[Length++] = Digits[Value & 0xF];
    Value >>= 4;
  } while ((Value != 0) && (Length < Zr::CountOf(Reversed)));
  if ((Text == nullptr) || (Count == 0)) {
    return;
  }
  UINTN Pad = (Width > Length) ? Width - Length : 0;
  UINTN At = 0;
  for (; (At < Pad) && (At + 1 < Count); At++) {
    Text[At] = ' ';
  }
  for (UINTN Index = Length; (Index > 0) && (At + 1 < Count); Index--) {
    Text[At++] = Reversed[Index - 1];
  }
  Text[At] = 0;
}

VOID FormatBatteryLine(UINT16 Serial, UINT16 PackedDate, CHAR16 *Text, UINTN Count)
{
  UINTN Year = PackedDate / 512 + 1980;
  UINTN Month = (PackedDate >> 5) & 0xF;
  UINTN Day = PackedDate & 0x1F;
  UnicodeSPrint(Text, Count * sizeof(CHAR16), u"%05d %04d/%02d/%02d"_c16, static_cast<UINTN>(Serial), Year, Month, Day);
}

UINT32 MemoryDeviceSizeGb(UINT16 SizeWord, UINT32 ExtendedSizeMb)
{
  if (SizeWord == 0xFFFF) {
    return 0;
  }
  if (SizeWord == 0x7FFF) {
    return ExtendedSizeMb / 1024;
  }
  if ((SizeWord & 0x8000) != 0) {
    return 0;
  }
  return SizeWord / 1024;
}

UINTN LongTextLineCount(UINTN Length)
{
  return (Length <= LongTextLineLimit) ? 1 : (Length + LongTextLineLimit - 1) / LongTextLineLimit;
}

VOID LongTextLine(UINTN Length, UINTN Lines, UINTN Index, UINTN *Start, UINTN *Count)
{
  if (Lines == 0) {
    *Start = 0;
    *Count = 0;
    return;
  }
  UINTN Base = Length / Lines;
  UINTN Longer = Length % Lines;
  *Start = Index * Base + ((Index < Longer) ? Index : Longer);
  *Count = Base + ((Index < Longer) ? 1 : 0);
}

VOID MapPlatformSupport(Zr::ByteView Record, UINT8 QueryByte, Zr::MutableByteView Support)
{
  // {forms byte, record byte}; the forms bytes not listed stay zero.
  struct ByteMap {
    UINT8 Support;
    UINT8 Record;
  };
  constexpr ByteMap Map[] = {
    {0, 6},   {1, 7},   {7, 8},   {8, 0},   {9, 1},   {11, 2},  {12, 3},  {14, 4},  {15, 5},  {16, 9},
    {17, 10}, {18, 11}, {19, 12}, {20, 13}, {21, 14}, {22, 15}, {23, 16}, {24, 17}, {25, 18}, {26, 19},
    {28, 20}, {29, 21}, {30, 22}, {32, 24}, {33, 25}, {34, 26}, {35, 28}, {36, 29}, {37, 30},
  };
  for (UINT8 &Byte : Support) {
    Byte = 0;
  }
  for (const ByteMap &Row : Map) {
    if (Support.Holds(Row.Support, 1) && Record.Holds(Row.Record, 1)) {
      Support[Row.Support] = Record[Row.Record];
    }
  }
  if (Support.Holds(27, 1)) {
    Support[27] = QueryByte;
  }
}

VOID RefreshPlatformSupport(Zr::ByteView Record, Zr::MutableByteView Support)
{
  if (Support.Holds(31, 1) && Record.Holds(23, 1)) {
    Support[31] = Record[23];
  }
  if (Support.Holds(36, 1) && Record.Holds(29, 1)) {
    Support[36] = Record[29];
  }
}
