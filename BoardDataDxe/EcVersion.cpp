/** @file
  The EC firmware version, asked of the keyboard controller once at load.
**/

#include "BoardData.h"

#include <Zr/Tpl.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/IoLib.h>
}

namespace BoardData {
namespace {

constexpr ZR_CONTROLLER_PORTS kKbcPorts = {ZR_KBC_DATA_PORT, ZR_KBC_STATUS_PORT};
constexpr UINT8 kKbcCommandByte = 0x60;
constexpr UINT8 kKbcCommandEcVersion = 0xD7;

constinit CHAR8 mEcVersionText[6] = {};

UINT32 HexDigit(CHAR8 Character)
{
  if ((Character >= '0') && (Character <= '9')) {
    return static_cast<UINT32>(Character - '0');
  }
  if ((Character >= 'A') && (Character <= 'F')) {
    return static_cast<UINT32>(Character - 'A' + 10);
  }
  if ((Character >= 'a') && (Character <= 'f')) {
    return static_cast<UINT32>(Character - 'a' + 10);
  }
  return 0;
}

}  // namespace

UINT32 EcReleaseValue(const CHAR8 (&Text)[6])
{
  UINT32 Value = 0;
  for (CHAR8 Character : Text) {
    Value = (Value << 4) | HexDigit(Character);
  }
  return Value;
}

const CHAR8 (&EcVersionText())[6]
{
  return mEcVersionText;
}

VOID ReadEcVersion()
{
  // Nothing else may touch ports 0x60/0x64 between the command and its answer.
  Zr::RaisedTplScope HighLevel(TPL_HIGH_LEVEL);
  if (EFI_ERROR(ControllerSendCommand(&kKbcPorts, kKbcCommandByte)) ||
      EFI_ERROR(ControllerWaitStatus(&kKbcPorts, ZR_EC_WAIT_INPUT_EMPTY))) {
    return;
  }
  IoRead8(kKbcPorts.DataPort);
  if (EFI_ERROR(ControllerSendCommand(&kKbcPorts, kKbcCommandEcVersion))) {
    return;
  }
  for (CHAR8 &Character : mEcVersionText) {
    UINT8 Byte = 0;
    if (EFI_ERROR(ControllerReadData(&kKbcPorts, &Byte))) {
      return;
    }
    Character = static_cast<CHAR8>(Byte);
  }
}

}  // namespace BoardData
