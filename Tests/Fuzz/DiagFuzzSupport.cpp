/** @file
  The firmware string routines that the remote diagnostics' text work calls,
  over plain loops, so that the sanitizers see every byte they touch.
**/

extern "C" {
#include <Uefi.h>
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
}

#include "HostLibc.h"

namespace {

template <typename Char>
UINTN Length(const Char *Text)
{
  UINTN Count = 0;
  while (Text[Count] != 0) {
    Count++;
  }
  return Count;
}

template <typename Char>
Char *Find(const Char *Text, const Char *Part)
{
  UINTN PartLength = Length(Part);
  for (; *Text != 0; Text++) {
    UINTN Index = 0;
    while ((Index < PartLength) && (Text[Index] == Part[Index])) {
      Index++;
    }
    if (Index == PartLength) {
      return const_cast<Char *>(Text);
    }
  }
  return (PartLength == 0) ? const_cast<Char *>(Text) : nullptr;
}

}  // namespace

extern "C" UINTN EFIAPI AsciiStrLen(CONST CHAR8 *String)
{
  return Length(String);
}
extern "C" UINTN EFIAPI StrLen(CONST CHAR16 *String)
{
  return Length(String);
}
extern "C" CHAR8 *EFIAPI AsciiStrStr(CONST CHAR8 *String, CONST CHAR8 *SearchString)
{
  return Find(String, SearchString);
}
extern "C" CHAR16 *EFIAPI StrStr(CONST CHAR16 *String, CONST CHAR16 *SearchString)
{
  return Find(String, SearchString);
}

extern "C" INTN EFIAPI AsciiStrnCmp(CONST CHAR8 *First, CONST CHAR8 *Second, UINTN Count)
{
  for (UINTN Index = 0; Index < Count; Index++) {
    if ((First[Index] != Second[Index]) || (First[Index] == 0)) {
      return static_cast<UINT8>(First[Index]) - static_cast<UINT8>(Second[Index]);
    }
  }
  return 0;
}
