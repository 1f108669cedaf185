/** @file
  Entry of the board's SMM platform.
**/

#include "SmmPlatform.h"

extern "C" EFI_STATUS EFIAPI SmmPlatformEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_STATUS Status = SmmPlatform::InstallDataAreas();
  if (!EFI_ERROR(Status)) {
    Status = SmmPlatform::InstallEcMailbox();
  }
  if (!EFI_ERROR(Status)) {
    Status = SmmPlatform::InstallDispatchers();
  }
  if (!EFI_ERROR(Status)) {
    Status = SmmPlatform::InstallSettingRegistry();
  }
  return Status;
}
