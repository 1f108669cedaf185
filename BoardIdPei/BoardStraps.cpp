/** @file
  Reading the board straps and publishing the board identity.
**/

#include "BoardIdPei.h"
#include "BoardIdentity.h"

extern "C" {
#include <Library/PcdLib.h>
}

namespace {

constexpr UINT32 kNoPad = 0xFF;

}  // namespace

extern "C" UINT8 ReadBoardStrap(UINT32 Group, UINT32 Pad)
{
  if (Pad == kNoPad) {
    return 0;
  }
  ZR_GPIO_PAD_ID PadId = GpioPadId(Group, Pad);
  if (!EFI_ERROR(SetGpioPadMode(PadId, BOARD_STRAP_GPIO_MODE))) {
    ConfigureGpioPadAsInput(PadId);
  }
  UINT8 Level = 0;
  if (EFI_ERROR(GetGpioInputValue(PadId, &Level))) {
    return 0;
  }
  return Level;
}

extern "C" EFI_STATUS DetectBoardId(VOID)
{
  UINT32 S0 = ReadBoardStrap(BOARD_STRAP_S0_GROUP, BOARD_STRAP_S0_PAD);
  UINT32 S1 = ReadBoardStrap(BOARD_STRAP_S1_GROUP, BOARD_STRAP_S1_PAD);
  UINT32 S2 = ReadBoardStrap(BOARD_STRAP_S2_GROUP, BOARD_STRAP_S2_PAD);
  // S3 is configured here for the board-configuration fix-up; it is no part of the id.
  ReadBoardStrap(BOARD_STRAP_S3_GROUP, BOARD_STRAP_S3_PAD);

  BoardId::BoardIdentity Identity = {};
  if (BoardId::IdentityFromStraps(S0 + 2 * S1 + 4 * S2, &Identity)) {
    PcdSet32S(PcdPlatformId, Identity.PlatformId);
    PcdSet16S(PcdBoardId, Identity.BoardId);
  }
  return EFI_SUCCESS;
}
