/** @file
  Entry of the board's setup platform: installs the services that the
  setup forms driver calls, creates the settings' variables once the
  formsets stand (EndOfDxe) and offers the front page.
**/

#include "SetupPlatform.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

VOID EFIAPI OnEndOfDxe(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  SetupPlatform::CreateMissingSettings();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SetupPlatformDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(
    &Handle, &gZrQuestionCallbackRegistryProtocolGuid, &SetupPlatform::gRegistry, &gZrSettingsDefaultsProtocolGuid,
    &SetupPlatform::gDefaults, &gZrCredentialQueryProtocolGuid, &SetupPlatform::gCredentials,
    &gZrPromptDialogProtocolGuid, &SetupPlatform::gPrompt, &gZrFormSaveProtocolGuid, &SetupPlatform::gFormSave,
    &gZrSetupInfoStringProtocolGuid, &SetupPlatform::gInfoStrings, nullptr);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ZR-SETUP services not installed: %r\n", Status));
    return Status;
  }
  EFI_EVENT Event = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxe, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
  SetupPlatform::RegisterFrontPageOption(ImageHandle);
  return EFI_SUCCESS;
}
