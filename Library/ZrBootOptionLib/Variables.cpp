/** @file
  Variable access shared by the library's files.
**/

#include "Variables.h"

extern "C" {
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace Zr {

PoolPtr<UINT8> ReadVariable(CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINTN *Size, UINT32 *Attributes)
{
  *Size = 0;
  UINTN Needed = 0;
  EFI_STATUS Status = gRT->GetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), nullptr, &Needed, nullptr);
  if ((Status != EFI_BUFFER_TOO_SMALL) || (Needed == 0)) {
    return PoolPtr<UINT8>();
  }
  PoolPtr<UINT8> Data = AllocateZeroed<UINT8>(Needed);
  if (!Data) {
    return Data;
  }
  UINTN Got = Needed;
  Status = gRT->GetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), Attributes, &Got, Data.Get());
  if (EFI_ERROR(Status)) {
    return PoolPtr<UINT8>();
  }
  *Size = Got;
  return Data;
}

VOID DeleteVariable(CONST CHAR16 *Name, CONST EFI_GUID *Guid)
{
  gRT->SetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), 0, 0, nullptr);
}

}  // namespace Zr
