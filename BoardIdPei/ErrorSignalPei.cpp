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

constexpr UINT8 kEcBoardControl = 0xD8;
constexpr UINT8 kEcErrorSignalArmed = BIT3;

VOID ArmEcForErrorSignal()
{
  UINT8 Control = 0;
  if (EFI_ERROR(EcReadRamByte(kEcBoardControl, &Control))) {
    Control = 0;
  }
  Control |= kEcErrorSignalArmed;
  if (EFI_ERROR(EcWriteRamByte(kEcBoardControl, Control)) && !EFI_ERROR(EcWriteRamByte(kEcBoardControl, Control))) {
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
