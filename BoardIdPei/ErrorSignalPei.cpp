/** @file
  The error signal before memory. On the known boards the EC is first told,
  through bit 3 of register 0xD8, that a signal is coming.
**/

#include "BoardIdPei.h"

extern "C" {
#include <Guid/ZrPlatformIds.h>
#include <Library/EcRamAccessLib.h>
#include <Library/ErrorSignalLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
}

namespace {

VOID ArmEcForErrorSignal()
{
  UINT8 Control = 0;
  if (EFI_ERROR(EcReadRamByte(ZR_EC_BOARD_CONTROL_REGISTER, &Control))) {
    Control = 0;
  }
  Control |= ZR_EC_ERROR_SIGNAL_ARMED;
  if (EFI_ERROR(EcWriteRamByte(ZR_EC_BOARD_CONTROL_REGISTER, Control)) &&
      !EFI_ERROR(EcWriteRamByte(ZR_EC_BOARD_CONTROL_REGISTER, Control))) {
    EcWaitReady();
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SignalErrorCodePei(UINT32 Major, UINT32 Minor)
{
  if (ZR_IS_KNOWN_PLATFORM(PcdGet32(PcdPlatformId))) {
    ArmEcForErrorSignal();
  }
  IoWrite8(ZR_POST_CODE_PORT, ZR_ERROR_SIGNAL_POST_CODE);
  PlayErrorPattern(Major, Minor);
  return EFI_SUCCESS;
}
