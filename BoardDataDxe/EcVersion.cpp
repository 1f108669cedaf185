/** @file
  The EC firmware version, asked of the keyboard controller once at load.
**/

#include "BoardData.h"

#include <Zr/Tpl.h>

extern "C" {
#include <Library/IoLib.h>
#include <Library/TimerLib.h>
}

namespace BoardData {
namespace {

constexpr UINT16 kKbcDataPort = 0x60;
constexpr UINT16 kKbcStatusPort = 0x64;
constexpr UINT8 kKbcOutputFull = BIT0;
constexpr UINT8 kKbcInputFull = BIT1;
constexpr UINT32 kKbcPollLimit = 0x20000;
constexpr UINT32 kKbcPollDelayUs = 15;
constexpr UINT8 kKbcCommandByte = 0x60;
constexpr UINT8 kKbcCommandEcVersion = 0xD7;

constinit CHAR8 mEcVersionText[6] = {};

BOOLEAN WaitInputEmpty()
{
  for (UINT32 Poll = 0; Poll < kKbcPollLimit; Poll++) {
    if ((IoRead8(kKbcStatusPort) & kKbcInputFull) == 0) {
      return TRUE;
    }
    MicroSecondDelay(kKbcPollDelayUs);
  }
  return FALSE;
}

EFI_STATUS KbcWriteCommand(UINT8 Command)
{
  // Stale output would be taken for the answer.
  UINT32 Drained = 0;
  while ((IoRead8(kKbcStatusPort) & kKbcOutputFull) != 0) {
    if (++Drained > kKbcPollLimit) {
      return EFI_TIMEOUT;
    }
    IoRead8(kKbcDataPort);
    MicroSecondDelay(kKbcPollDelayUs);
  }
  if (!WaitInputEmpty()) {
    return EFI_TIMEOUT;
  }
  IoWrite8(kKbcStatusPort, Command);
  return EFI_SUCCESS;
}

EFI_STATUS KbcReadData(UINT8 *Value)
{
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINT32 Poll = 0; Poll < kKbcPollLimit; Poll++) {
    if ((IoRead8(kKbcStatusPort) & kKbcOutputFull) != 0) {
      *Value = IoRead8(kKbcDataPort);
      return EFI_SUCCESS;
    }
    MicroSecondDelay(kKbcPollDelayUs);
  }
  return EFI_TIMEOUT;
}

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
  if (EFI_ERROR(KbcWriteCommand(kKbcCommandByte)) || !WaitInputEmpty()) {
    return;
  }
  IoRead8(kKbcDataPort);
  if (EFI_ERROR(KbcWriteCommand(kKbcCommandEcVersion))) {
    return;
  }
  for (CHAR8 &Character : mEcVersionText) {
    UINT8 Byte = 0;
    if (EFI_ERROR(KbcReadData(&Byte))) {
      return;
    }
    Character = static_cast<CHAR8>(Byte);
  }
}

}  // namespace BoardData
