/** @file
  The board straps as the PCH model holds them, for the tests that set them.
**/

#ifndef ZR_HOST_BOARD_ID_PEI_STRAP_PADS_H_
#define ZR_HOST_BOARD_ID_PEI_STRAP_PADS_H_

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include "BoardIdPei.h"

namespace Zr::Host {

/// DW0 of a pad in the PCH model.
inline UINT32 &PadDw0(UINT32 Group, UINT32 Pad)
{
  UINT32 Count = 0;
  const ZR_GPIO_GROUP_ENTRY &Row = GetGpioGroupTable(&Count)[Group];
  UINT32 Offset = Row.PadCfg + 16 * Pad;
  return Fw().Bus().Board()->Pch.Pcr[Row.Community - ZR_BOARD_PCH_PCR_FIRST_COMMUNITY][Offset / 4];
}

inline VOID SetStraps(UINT32 S2, UINT32 S1, UINT32 S0, UINT32 S3)
{
  // Pads come up in a native mode with the input buffer off.
  const UINT32 Reset = ZR_GPIO_DW0_RX_DIS | (1u << 10);
  PadDw0(BOARD_STRAP_S0_GROUP, BOARD_STRAP_S0_PAD) = Reset | (S0 ? ZR_GPIO_DW0_RX_STATE : 0);
  PadDw0(BOARD_STRAP_S1_GROUP, BOARD_STRAP_S1_PAD) = Reset | (S1 ? ZR_GPIO_DW0_RX_STATE : 0);
  PadDw0(BOARD_STRAP_S2_GROUP, BOARD_STRAP_S2_PAD) = Reset | (S2 ? ZR_GPIO_DW0_RX_STATE : 0);
  PadDw0(BOARD_STRAP_S3_GROUP, BOARD_STRAP_S3_PAD) = Reset | (S3 ? ZR_GPIO_DW0_RX_STATE : 0);
}

}  // namespace Zr::Host

#endif
