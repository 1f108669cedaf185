/** @file
  The stored forms of load options and of the boot-order policy.
**/

#include "LoadOptionFormat.h"
#include <Zr/DevicePathNodes.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr {

UINTN BoundedTextSize(ByteView Bytes, UINTN Offset)
{
  for (UINTN At = Offset; Bytes.Holds(At, sizeof(CHAR16)); At += sizeof(CHAR16)) {
    if ((Bytes[At] == 0) && (Bytes[At + 1] == 0)) {
      return At + sizeof(CHAR16) - Offset;
    }
  }
  return 0;
}

namespace {

struct Layout {
  UINT32 Attributes;
  UINTN DescriptionSize;
  UINT16 FilePathListLength;
  UINTN FilePathSize;
};

BOOLEAN ReadLayout(ByteView Data, Layout *Out)
{
  if ((Data.Size() <= kLoadOptionHeaderSize) || !ReadLe(Data, 0, &Out->Attributes) ||
      !ReadLe(Data, 4, &Out->FilePathListLength)) {
    return FALSE;
  }
  Out->DescriptionSize = BoundedTextSize(Data, kLoadOptionHeaderSize);
  if ((Out->DescriptionSize == 0) || (Out->FilePathListLength == 0)) {
    return FALSE;
  }
  ByteView List = Data.Sub(kLoadOptionHeaderSize + Out->DescriptionSize, Out->FilePathListLength);
  if (List.Empty()) {
    return FALSE;
  }
  Out->FilePathSize = SinglePathSize(List);
  return Out->FilePathSize != 0;
}

}  // namespace

BOOLEAN IsValidLoadOptionData(ByteView Data)
{
  Layout Parts;
  return ReadLayout(Data, &Parts);
}

BOOLEAN ParseLoadOption(ByteView Data, ParsedLoadOption *Parsed)
{
  Layout Parts;
  if (!ReadLayout(Data, &Parts)) {
    return FALSE;
  }
  UINTN PathStart = kLoadOptionHeaderSize + Parts.DescriptionSize;
  UINTN OptionalStart = PathStart + Parts.FilePathListLength;
  UINTN OptionalEnd = Data.Size();

  *Parsed = ParsedLoadOption();
  Parsed->Attributes = Parts.Attributes;
  Parsed->Description = Data.Sub(kLoadOptionHeaderSize, Parts.DescriptionSize);
  Parsed->FilePath = Data.Sub(PathStart, Parts.FilePathSize);

  // A magic that overlaps the path list is path bytes, not a trailer.
  UINT32 Magic = 0;
  if ((OptionalEnd - OptionalStart >= sizeof(ZR_BOOT_OPTION_TRAILER)) &&
      ReadLe(Data, OptionalEnd - sizeof(UINT32), &Magic) && (Magic == ZR_BOOT_OPTION_MAGIC)) {
    OptionalEnd -= sizeof(ZR_BOOT_OPTION_TRAILER);
    Parsed->HasTrailer = TRUE;
    UINT32 Flags = 0;  // the trailer is packed: read into an aligned local
    ReadLe(Data, OptionalEnd, &Flags);
    Parsed->Trailer.Flags = Flags;
    Parsed->Trailer.Magic = Magic;
  }
  Parsed->OptionalData = Data.Sub(OptionalStart, OptionalEnd - OptionalStart);
  return TRUE;
}

UINTN LoadOptionVariableSize(UINTN DescriptionSize, UINTN FilePathSize, UINTN OptionalDataSize)
{
  return kLoadOptionHeaderSize + DescriptionSize + FilePathSize + OptionalDataSize + sizeof(ZR_BOOT_OPTION_TRAILER);
}

BOOLEAN BuildLoadOption(UINT32 Attributes, ByteView Description, ByteView FilePath, ByteView OptionalData, UINT32 Flags,
                        MutableByteView Out)
{
  if ((FilePath.Size() > MAX_UINT16) || (FilePath.Empty()) ||
      (Out.Size() != LoadOptionVariableSize(Description.Size(), FilePath.Size(), OptionalData.Size()))) {
    return FALSE;
  }
  UINT16 PathLength = static_cast<UINT16>(FilePath.Size());
  ZR_BOOT_OPTION_TRAILER Trailer = {Flags, ZR_BOOT_OPTION_MAGIC};
  UINT8 *At = Out.Data();
  auto Put = [&At](const VOID *Bytes, UINTN Size) {
    if (Size != 0) {
      CopyMem(At, Bytes, Size);
      At += Size;
    }
  };
  Put(&Attributes, sizeof(Attributes));
  Put(&PathLength, sizeof(PathLength));
  Put(Description.Data(), Description.Size());
  Put(FilePath.Data(), FilePath.Size());
  Put(OptionalData.Data(), OptionalData.Size());
  Put(&Trailer, sizeof(Trailer));
  return TRUE;
}

UINT8 HexDigitValue(CHAR16 Digit)
{
  if ((Digit >= u'0') && (Digit <= u'9')) {
    return static_cast<UINT8>(Digit - u'0');
  }
  if ((Digit >= u'A') && (Digit <= u'F')) {
    return static_cast<UINT8>(Digit - u'A' + 10);
  }
  return 0;
}

UINT16 OptionNumberFromName(CONST CHAR16 *Name)
{
  if (Name == nullptr) {
    return 0;
  }
  constexpr UINTN kBootPrefix = 4;    // "Boot"
  constexpr UINTN kDriverPrefix = 6;  // "Driver"
  UINTN Skip = (Name[0] == u'B') ? kBootPrefix : kDriverPrefix;
  for (UINTN Index = 0; Index < Skip; Index++) {
    if (*Name == 0) {
      return 0;
    }
    Name++;
  }
  UINT16 Number = 0;
  for (UINTN Index = 0; Index < 4; Index++) {
    CHAR16 Digit = *Name;
    if (Digit != 0) {
      Name++;
    }
    Number = static_cast<UINT16>((Number << 4) | HexDigitValue(Digit));
  }
  return Number;
}

BOOLEAN ReadBootOrderRecord(ByteView Data, ZR_BOOT_ORDER_RECORD *Record)
{
  if (!Data.Holds(0, sizeof(ZR_BOOT_ORDER_RECORD))) {
    return FALSE;
  }
  CopyMem(Record, Data.Data(), sizeof(*Record));
  return Record->Count <= ZR_BOOT_ORDER_MAX_ENTRIES;
}

INTN FindBootOrderEntry(const ZR_BOOT_ORDER_RECORD &Record, UINT16 Number)
{
  UINTN Count = (Record.Count <= ZR_BOOT_ORDER_MAX_ENTRIES) ? Record.Count : 0;
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Record.OptionNumber[Index] == Number) {
      return static_cast<INTN>(Index);
    }
  }
  return -1;
}

VOID RemoveBootOrderEntry(ZR_BOOT_ORDER_RECORD *Record, UINTN Index)
{
  UINTN Count = Record->Count;
  if ((Count == 0) || (Count > ZR_BOOT_ORDER_MAX_ENTRIES) || (Index >= Count)) {
    return;
  }
  for (UINTN At = Index; At + 1 < Count; At++) {
    Record->OptionNumber[At] = Record->OptionNumber[At + 1];
    Record->OptionEnabled[At] = Record->OptionEnabled[At + 1];
  }
  Record->OptionNumber[Count - 1] = 0;
  Record->OptionEnabled[Count - 1] = 0;

  // Position refers to entries by 1-based index: drop the reference to the
  // removed entry and renumber the ones after it.
  UINT8 Removed = static_cast<UINT8>(Index + 1);
  UINTN Write = 0;
  for (UINTN Read = 0; Read < Count; Read++) {
    if (Record->Position[Read] != Removed) {
      Record->Position[Write++] = Record->Position[Read];
    }
  }
  for (UINTN At = Write; At < Count; At++) {
    Record->Position[At] = 0;
  }
  Record->Position[Count - 1] = 0;
  for (UINTN At = 0; At < Count - 1; At++) {
    if (Record->Position[At] > Removed) {
      Record->Position[At]--;
    }
  }
  Record->Count = static_cast<UINT16>(Count - 1);
}

UINTN RemoveFromOrderList(Span<UINT16> Order, UINT16 Number)
{
  for (UINTN Index = 0; Index < Order.Size(); Index++) {
    if (Order[Index] == Number) {
      for (UINTN At = Index; At + 1 < Order.Size(); At++) {
        Order[At] = Order[At + 1];
      }
      return Order.Size() - 1;
    }
  }
  return Order.Size();
}

}  // namespace Zr
