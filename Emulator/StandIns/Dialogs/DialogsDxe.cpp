/** @file
  Dialog stand-in of the board: installs the platform's dialog service, its
  confirmation dialogs and the console owner, all drawn on ConOut.
**/

#include "DialogsDxe.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

extern "C" EFI_STATUS EFIAPI DialogsDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(
    &Handle, &gZrDialogServiceProtocolGuid, &Zr::Dialogs::gDialogService, &gZrConfirmDialogProtocolGuid,
    &Zr::Dialogs::gConfirmDialog, &gZrConsoleOwnershipProtocolGuid, &Zr::Dialogs::gConsoleOwnership, nullptr);
}
