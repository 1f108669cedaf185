/** @file
  Waiting for the EC to finish what a register write asked of it.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/TimerLib.h>
}

extern "C" EFI_STATUS EFIAPI EcWaitReady(VOID)
{
  EFI_STATUS Status = EFI_TIMEOUT;
  for (UINT32 Attempt = 0; Attempt < ZR_EC_READY_ATTEMPTS; Attempt++) {
    UINT8 Ready = 0;
    Status = EcReadRamByte(ZR_EC_READY_REGISTER, &Ready);
    if (EFI_ERROR(Status)) {
      continue;
    }
    if (Ready == ZR_EC_READY) {
      return EFI_SUCCESS;
    }
    if (Ready == ZR_EC_READY_FAILED) {
      return EFI_DEVICE_ERROR;
    }
    MicroSecondDelay(ZR_EC_READY_RETRY_US);
  }
  return EFI_ERROR(Status) ? Status : EFI_TIMEOUT;
}
