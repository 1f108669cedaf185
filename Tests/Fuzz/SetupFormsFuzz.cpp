/** @file
  Fuzzes the setup driver's configuration-request header parser and its
  walks over exported package lists and IFR.

  The input is split at its first byte: the header parser gets the rest as
  UCS-2 text, the IFR walks get it as a package list and as bare IFR. Every
  view handed back must lie inside the input.
**/

#include "ConfigForms.h"
#include "IfrScan.h"

extern "C" {
#include <Library/MemoryAllocationLib.h>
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

struct WalkContext {
  ByteView Whole;
  UINTN Seen;
};

VOID CheckVarstore(const IfrVarstore &Varstore, VOID *Context)
{
  auto *Walk = static_cast<WalkContext *>(Context);
  Require(Inside(Varstore.Name, Walk->Whole));
  for (UINT8 Byte : Varstore.Name) {
    Require(Byte != 0);
  }
  Walk->Seen++;
}

VOID CheckHeader(ByteView Input)
{
  // A copy of exactly the input's characters: the parser must not read
  // past the length it is given (no NUL behind them).
  UINTN Length = Input.Size() / sizeof(CHAR16);
  auto *Text = static_cast<CHAR16 *>(malloc((Length == 0 ? 1 : Length) * sizeof(CHAR16)));
  Require(Text != nullptr);
  memmove(Text, Input.Data(), Length * sizeof(CHAR16));
  EFI_GUID Guid;
  CHAR16 *Name = nullptr;
  EFI_STATUS Status = ParseConfigHeader(Text, Length, &Guid, &Name);
  Require(EFI_ERROR(Status) == (Name == nullptr));
  if (Name != nullptr) {
    Require(Length > 43);
    FreePool(Name);
  }
  free(Text);
}

VOID CheckIfr(ByteView Input)
{
  ByteView Forms = FindFormsetIfr(Input);
  Require(Inside(Forms, Input));
  Require(Forms.Empty() || (Forms[0] == 0x0E));

  WalkContext Walk = {Input, 0};
  UINTN Visited = WalkIfrVarstores(Input, CheckVarstore, &Walk);
  Require(Visited == Walk.Seen);
  Require(Visited <= Input.Size() / 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const UINT8 *Data, decltype(sizeof 0) Size)
{
  ByteView Input(Data, Size);
  CheckHeader(Input);
  CheckIfr(Input);
  return 0;
}
