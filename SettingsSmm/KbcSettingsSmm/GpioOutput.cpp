/** @file
  Driving a GPIO output pad at sleep entry: only a valid, host-owned pad,
  only a 0 or 1.
**/

#include "KbcEcAccess.h"

extern "C" {
#include <Library/GpioPadAccessLib.h>
}

namespace Kbc {

EFI_STATUS SetGpioPadOutput(UINT32 Pad, UINT32 Value)
{
  constexpr UINT32 HostOwner = 0;
  UINT32 Owner = 0;
  if ((Value >= 2) || !IsGpioPadValid(Pad) || EFI_ERROR(GetGpioPadOwner(Pad, &Owner))) {
    return EFI_INVALID_PARAMETER;
  }
  if (Owner != HostOwner) {
    return EFI_UNSUPPORTED;
  }
  // The library releases a set PADCFGLOCKTX around the write and sets it again.
  ModifyGpioPadDw0(Pad, ~ZR_GPIO_DW0_TX_STATE, Value);
  return EFI_SUCCESS;
}

}  // namespace Kbc
