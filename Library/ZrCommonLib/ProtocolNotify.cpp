/** @file
  Protocol notifications and the cached platform feature protocol.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PlatformFeature.h>
}

namespace {
constinit ZR_PLATFORM_FEATURE_PROTOCOL *gPlatformFeature = nullptr;
}

extern "C" EFI_STATUS EFIAPI RegisterProtocolNotifyHandler(EFI_GUID *Protocol, EFI_TPL Tpl, EFI_EVENT_NOTIFY Function,
                                                           VOID *Context, VOID **Registration)
{
  EFI_EVENT Event = nullptr;
  EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, Tpl, Function, Context, &Event);
  if (EFI_ERROR(Status)) {
    // Registering a missing event would only hide the failure.
    return Status;
  }

  VOID *LocalRegistration = nullptr;
  Status = gBS->RegisterProtocolNotify(Protocol, Event, (Registration != nullptr) ? Registration : &LocalRegistration);
  if (EFI_ERROR(Status)) {
    gBS->CloseEvent(Event);
  }
  // The event is not signalled here: only later installations call Function.
  return Status;
}

extern "C" VOID EFIAPI CachePlatformFeatureProtocol(EFI_EVENT Event, VOID *Context)
{
  (VOID) Context;
  if (gPlatformFeature != nullptr) {
    return;
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  EFI_STATUS Status =
    gBS->LocateProtocol(&gZrPlatformFeatureProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gPlatformFeature));
  if (EFI_ERROR(Status)) {
    gPlatformFeature = nullptr;
    RegisterProtocolNotifyHandler(&gZrPlatformFeatureProtocolGuid, TPL_CALLBACK, CachePlatformFeatureProtocol,
                                  gEfiCallerBaseName, nullptr);
  }
}

extern "C" BOOLEAN EFIAPI IsPlatformFeatureSupported(UINTN FeatureId)
{
  return (gPlatformFeature != nullptr) && gPlatformFeature->IsFeatureSupported(FeatureId, 0, 0);
}

/// Library constructor: every carrier of the library caches the protocol.
extern "C" EFI_STATUS EFIAPI ZrCommonLibConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  CachePlatformFeatureProtocol(nullptr, gEfiCallerBaseName);
  return EFI_SUCCESS;
}
