/** @file
  Fuzzes the parser of Boot####/Driver#### variables and of the boot-order
  policy record with arbitrary variable contents.

  A parsed option must lie inside the input, and writing it back and parsing
  the result must give the same parts.
**/

#include "LoadOptionFormat.h"
#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
}
#include "HostLibc.h"

namespace {

using Zr::ByteView;

VOID Require(bool Condition)
{
  if (!Condition) {
    abort();
  }
}

BOOLEAN Inside(ByteView Part, ByteView Whole)
{
  return Part.Empty() || ((Part.Data() >= Whole.Data()) && (Part.Data() + Part.Size() <= Whole.Data() + Whole.Size()));
}

BOOLEAN SameBytes(ByteView A, ByteView B)
{
  return (A.Size() == B.Size()) && ((A.Size() == 0) || (CompareMem(A.Data(), B.Data(), A.Size()) == 0));
}

VOID CheckLoadOption(ByteView Data)
{
  Zr::ParsedLoadOption Parsed;
  BOOLEAN Valid = Zr::IsValidLoadOptionData(Data);
  Require(Valid == Zr::ParseLoadOption(Data, &Parsed));
  if (!Valid) {
    return;
  }
  Require(Inside(Parsed.Description, Data) && Inside(Parsed.FilePath, Data) && Inside(Parsed.OptionalData, Data));
  Require(Zr::SinglePathSize(Parsed.FilePath) == Parsed.FilePath.Size());
  Require(!Parsed.HasTrailer || (Parsed.Trailer.Magic == ZR_BOOT_OPTION_MAGIC));

  UINTN Size =
    Zr::LoadOptionVariableSize(Parsed.Description.Size(), Parsed.FilePath.Size(), Parsed.OptionalData.Size());
  Zr::PoolPtr<UINT8> Written = Zr::AllocateZeroed<UINT8>(Size);
  Require(static_cast<bool>(Written));
  Zr::MutableByteView Out(Written.Get(), Size);
  Require(Zr::BuildLoadOption(Parsed.Attributes, Parsed.Description, Parsed.FilePath, Parsed.OptionalData,
                              Parsed.Trailer.Flags, Out));

  Zr::ParsedLoadOption Again;
  ByteView Reread(Written.Get(), Size);
  Require(Zr::ParseLoadOption(Reread, &Again));
  Require(Again.HasTrailer && (Again.Attributes == Parsed.Attributes) && (Again.Trailer.Flags == Parsed.Trailer.Flags));
  Require(SameBytes(Again.Description, Parsed.Description) && SameBytes(Again.FilePath, Parsed.FilePath) &&
          SameBytes(Again.OptionalData, Parsed.OptionalData));
}

VOID CheckBootOrderRecord(ByteView Data)
{
  ZR_BOOT_ORDER_RECORD Record;
  if (!Zr::ReadBootOrderRecord(Data, &Record)) {
    return;
  }
  Require(Record.Count <= ZR_BOOT_ORDER_MAX_ENTRIES);
  UINT16 Count = Record.Count;
  if ((Count == 0) || (Data.Size() < sizeof(Record) + 2)) {
    return;
  }
  UINT16 Number = static_cast<UINT16>(Data[sizeof(Record)] | (Data[sizeof(Record) + 1] << 8));
  INTN Index = Zr::FindBootOrderEntry(Record, Number);
  if (Index >= 0) {
    Zr::RemoveBootOrderEntry(&Record, static_cast<UINTN>(Index));
    Require(Record.Count == Count - 1);
    for (UINTN At = Record.Count; At < ZR_BOOT_ORDER_MAX_ENTRIES; At++) {
      Require((At >= Count) || (Record.Position[At] == 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const UINT8 *Data, decltype(sizeof 0) Size)
{
  ByteView Input(Data, Size);
  CheckLoadOption(Input);
  CheckBootOrderRecord(Input);
  return 0;
}
