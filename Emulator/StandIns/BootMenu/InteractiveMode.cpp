/** @file
  The platform's interactive mode: kept in memory and logged on every change,
  so that board tests can follow the switches around special boots.
**/

#include "StandIns.h"

extern "C" {
#include <Library/DebugLib.h>
}

namespace {

constexpr UINT32 kNormalMode = 1;
constinit UINT32 gMode = kNormalMode;

EFI_STATUS EFIAPI GetInteractiveMode(UINT32 *Mode)
{
  if (Mode == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Mode = gMode;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetInteractiveMode(UINT32 *Mode)
{
  if (Mode == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  DEBUG((DEBUG_INFO, "ZR-INTERACTIVE mode %u -> %u\n", gMode, *Mode));
  gMode = *Mode;
  return EFI_SUCCESS;
}

}  // namespace

namespace StandIn {
constinit ZR_INTERACTIVE_MODE_PROTOCOL gInteractiveMode = {GetInteractiveMode, SetInteractiveMode};
}
