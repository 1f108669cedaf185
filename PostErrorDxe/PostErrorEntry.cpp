/** @file
  Entry of the POST-error driver: the main phase when the display is ready,
  the deferred phase late in POST.
**/

#include "PostError.h"

extern "C" {
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

extern "C" UINT8 PostErrorDxeStrings[];

namespace {

constinit VOID *mDisplayReadyRegistration = nullptr;
constinit VOID *mLatePostRegistration = nullptr;

BOOLEAN Installed(EFI_GUID *Signal)
{
  VOID *Interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(Signal, nullptr, &Interface));
}

extern "C" VOID EFIAPI OnDisplayReady(EFI_EVENT Event, VOID *Context)
{
  gBS->CloseEvent(Event);
  PostError::ShowPostErrorsMain();
}

extern "C" VOID EFIAPI OnLatePostPhase(EFI_EVENT Event, VOID *Context)
{
  gBS->CloseEvent(Event);
  PostError::ShowPostErrorsDeferred();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI PostErrorDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  PostError::AllocatePostErrorTextBuffer();
  PostError::SetHiiHandle(HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, PostErrorDxeStrings, nullptr));
  if (Installed(&gZrDisplayReadySignalGuid)) {
    PostError::ShowPostErrorsMain();
  } else {
    RegisterProtocolNotifyHandler(&gZrDisplayReadySignalGuid, TPL_CALLBACK, OnDisplayReady, nullptr,
                                  &mDisplayReadyRegistration);
  }
  RegisterProtocolNotifyHandler(&gZrLatePostPhaseSignalGuid, TPL_CALLBACK, OnLatePostPhase, nullptr,
                                &mLatePostRegistration);
  PostError::InstallPostErrorRecordText();
  return EFI_SUCCESS;
}
