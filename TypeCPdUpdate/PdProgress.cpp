/** @file
  Following a controller's flash progress. The handler's percentage is
  polled until it reaches 100; one that stops advancing ends the wait
  instead of holding the boot forever.
**/

#include "TypeCPdUpdate.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace TypeCPd {

EFI_STATUS FollowProgress(UINT8 Index, CHAR16 *CurrentText, CHAR16 *NewText, UINT8 *Reached)
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  UINT8 Last = 0;
  UINTN StillUs = 0;
  for (;;) {
    UINT8 Percent = 0;
    EFI_STATUS Status = GetProgress(Index, &Percent);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (Manager != nullptr) {
      Manager->ShowUpdateProgress(&gZrPdUpdateStringsGuid, kStrTitle, kStrTitle, kStrTitle, kStrName, CurrentText,
                                  NewText, MIN(Percent, 100), 0);
    }
    *Reached = Percent;
    if (Percent >= 100) {
      return EFI_SUCCESS;
    }
    if (Percent != Last) {
      Last = Percent;
      StillUs = 0;
      continue;  // polled again at once while it moves
    }
    if (StillUs >= kProgressStallLimitUs) {
      return EFI_TIMEOUT;
    }
    gBS->Stall(kUnchangedPollStallUs);
    StillUs += kUnchangedPollStallUs;
  }
}

}  // namespace TypeCPd
