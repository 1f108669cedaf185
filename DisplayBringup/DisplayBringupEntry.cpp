/** @file
  The graphics driver's entry: its string package and the notifications
  that wake each piece.
**/

#include "DisplayBringup.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/EdidActive.h>
#include <Protocol/EdidDiscovered.h>
#include <Protocol/ErrorMessageText.h>
}

extern "C" UINT8 DisplayBringupStrings[];

namespace Display {

EFI_HII_HANDLE gStrings = nullptr;

namespace {

constinit VOID *mRegistrations[20] = {};

VOID Notify(UINTN Slot, EFI_GUID *Protocol, EFI_EVENT_NOTIFY Function)
{
  RegisterProtocolNotifyHandler(Protocol, TPL_CALLBACK, Function, nullptr, &mRegistrations[Slot]);
}

VOID OnEndOfDxe(EFI_EVENT_NOTIFY Function)
{
  EFI_EVENT Event = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Function, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
}

constinit ZR_ERROR_MESSAGE_TEXT_PROTOCOL *mTextProvider = nullptr;

}  // namespace

}  // namespace Display

using namespace Display;

extern "C" EFI_STATUS EFIAPI GraphicsDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  if (gStrings == nullptr) {
    gStrings = HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, DisplayBringupStrings, nullptr);
  }
  BOOLEAN UefiBoot = (BootType() == ZR_BOOT_TYPE_UEFI);
  Notify(0, &gZrSetupEnterSignalGuid, RegisterGraphicsQuestions);
  Notify(1, &gZrPlatformBdsProtocolGuid, HookConnectConsoles);
  Notify(2, &gZrAcpiNamedBufferProtocolGuid, CreateGraphicsInfoBuffer);
  if (UefiBoot) {
    OnEndOfDxe(LoadGopDriver);
  }
  InstallPlatformGopPolicy();
  Notify(3, &gEfiEdidDiscoveredProtocolGuid, ProcessPanelEdid);
  Notify(4, &gZrLatePostPhaseSignalGuid, PublishBacklightTable);
  Notify(5, &gEfiEdidActiveProtocolGuid, StartIntelLidPolling);
  if (UefiBoot) {
    Notify(6, &gZrIntelGopStartedSignalGuid, MarkLidClosedAtGopStart);
    Notify(7, &gZrEdidReadySignalGuid, SwitchToExternalAtEdidReady);
  }
  Notify(8, &gEfiEdidActiveProtocolGuid, StartAmdLidPolling);
  OnEndOfDxe(InstallDisplayConfigQuery);
  Notify(9, &gEfiGraphicsOutputProtocolGuid, StartNvidiaLidPolling);
  Notify(10, &gZrPreBootTasksReadySignalGuid, PublishVideoBiosVersion);
  Notify(11, &gZrVgaInventoryReadySignalGuid, CheckGraphicsPresence);
  Notify(12, &gZrLatePostPhaseSignalGuid, CheckPrimaryManaged);
  if (mTextProvider == nullptr) {
    mTextProvider = static_cast<ZR_ERROR_MESSAGE_TEXT_PROTOCOL *>(AllocateZeroPool(sizeof(*mTextProvider)));
    if (mTextProvider != nullptr) {
      mTextProvider->GetMessageText = GetGraphicsErrorMessage;
      EFI_HANDLE Handle = nullptr;
      gBS->InstallProtocolInterface(&Handle, &gZrErrorMessageTextProtocolGuid, EFI_NATIVE_INTERFACE, mTextProvider);
    }
  }
  Notify(13, &gZrLatePostPhaseSignalGuid, RegisterResetPreparation);
  Notify(14, &gZrEdidReadySignalGuid, PrepareResetQuirk);
  return EFI_SUCCESS;
}
