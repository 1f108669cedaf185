/** @file
  HobLib of the fake firmware: a DXE phase that PEI handed no HOBs, so every
  search finds nothing.
**/

extern "C" {
#include <PiDxe.h>
#include <Library/HobLib.h>
}

extern "C" VOID *EFIAPI GetHobList(VOID)
{
  return nullptr;
}

extern "C" VOID *EFIAPI GetNextGuidHob(CONST EFI_GUID *, CONST VOID *)
{
  return nullptr;
}

extern "C" VOID *EFIAPI GetFirstGuidHob(CONST EFI_GUID *)
{
  return nullptr;
}
