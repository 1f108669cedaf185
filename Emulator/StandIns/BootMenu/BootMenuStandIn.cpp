/** @file
  Boot-menu stand-in: installs the file chooser, the hidden-label list and
  the interactive mode, and registers the keys that start the boot menu.
**/

#include "StandIns.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

extern "C" EFI_STATUS EFIAPI BootMenuStandInEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  StandIn::LoadHiddenLabelsFromScenario();
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(
    &Handle, &gZrFileChooserProtocolGuid, &StandIn::gFileChooser, &gZrHiddenVolumeLabelProtocolGuid,
    &StandIn::gHiddenLabels, &gZrInteractiveModeProtocolGuid, &StandIn::gInteractiveMode, nullptr);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ZR-BOOTMENU stand-in: protocols not installed: %r\n", Status));
    return Status;
  }
  StandIn::RegisterMenuHotKeys(ImageHandle);
  return EFI_SUCCESS;
}
