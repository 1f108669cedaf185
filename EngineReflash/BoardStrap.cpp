/** @file
  The board strap of the platforms that have one, read from its GPIO pad.
**/

#include "EngineReflash.h"

extern "C" {
#include <Library/GpioPadAccessLib.h>
#include <Library/PcdLib.h>
}

namespace EngineReflash {

namespace {

constexpr UINT32 kPlatformWithStrapB5 = 0x7E1A00B5;
constexpr UINT32 kPlatformWithStrapB6 = 0x7E1A00B6;
constexpr UINT32 kGpioMode = 1;

}  // namespace

UINT8 ReadBoardStrap()
{
  UINT32 Platform = PcdGet32(PcdPlatformId);
  if ((Platform != kPlatformWithStrapB5) && (Platform != kPlatformWithStrapB6)) {
    return 0xFF;
  }
  UINT32 Pad = GetBoardStrapPadId();
  if (!EFI_ERROR(SetGpioPadMode(Pad, kGpioMode))) {
    ConfigureBoardStrapPadAsInput();
  }
  UINT8 Value = 0;
  return EFI_ERROR(GetGpioInputValue(Pad, &Value)) ? 0xFF : Value;
}

}  // namespace EngineReflash
