/** @file
  Work that waits for the display: run at once when DisplayReadySignal is
  already installed, else when it is.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

extern "C" EFI_STATUS EFIAPI RunNowOrAtDisplayReady(EFI_EVENT_NOTIFY Callback)
{
  if (Callback == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  VOID *Signal = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrDisplayReadySignalGuid, nullptr, &Signal))) {
    Callback(nullptr, nullptr);
    return EFI_SUCCESS;
  }
  EFI_EVENT Event = nullptr;
  return RegisterProtocolNotifyHandler(&gZrDisplayReadySignalGuid, TPL_CALLBACK, Callback, nullptr, &Event);
}
