/** @file
  Status-code listeners that leave the router when boot services end.
**/
#include "StatusCodeListener.h"

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

struct Listener {
  EFI_RSC_HANDLER_PROTOCOL *Router;
  EFI_RSC_HANDLER_CALLBACK Callback;
};

VOID EFIAPI StopListening(EFI_EVENT Event, VOID *Context)
{
  (VOID) Event;
  auto *Entry = static_cast<Listener *>(Context);
  Entry->Router->Unregister(Entry->Callback);
}

}  // namespace

EFI_STATUS ListenToStatusCodesUntilExit(EFI_RSC_HANDLER_CALLBACK Callback, EFI_TPL Tpl)
{
  EFI_RSC_HANDLER_PROTOCOL *Router = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiRscHandlerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Router));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Lives as long as the driver: the exit event needs it at the very end.
  auto *Entry = static_cast<Listener *>(AllocatePool(sizeof(Listener)));
  if (Entry == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  *Entry = {Router, Callback};
  EFI_EVENT ExitEvent = nullptr;
  Status = gBS->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, StopListening, Entry, &ExitEvent);
  if (!EFI_ERROR(Status)) {
    Status = Router->Register(Callback, Tpl);
    if (EFI_ERROR(Status)) {
      gBS->CloseEvent(ExitEvent);
    }
  }
  if (EFI_ERROR(Status)) {
    FreePool(Entry);
  }
  return Status;
}
