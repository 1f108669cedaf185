/** @file
  Straps to board identity, through the GPIO pads of the board's PCH model.
**/

#include "StrapPads.h"

extern "C" {
#include <Library/GpioPadAccessLib.h>
#include <Library/PcdLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

using BoardIdentityTest = FirmwareTest;
using Zr::Host::PadDw0;
using Zr::Host::SetStraps;

struct StrapCase {
  UINT32 S2, S1, S0;
  UINT32 PlatformId;  ///< 0: neither PCD is written
  UINT16 BoardId;
};

TEST_F(BoardIdentityTest, StrapsSelectTheBoard)
{
  ASSERT_NE(Fw().Bus().Board(), nullptr);
  const StrapCase Cases[] = {
    {1, 0, 1, 0x7E1A00B5, 0x8783},
    {1, 1, 0, 0x7E1A00B6, 0x8780},
    {1, 1, 1, 0x7E1A00B7, 0x8736},
    {0, 0, 0, 0, 0},
    {0, 0, 1, 0, 0},
    {0, 1, 1, 0, 0},
    {1, 0, 0, 0, 0},
  };
  for (const StrapCase &Case : Cases) {
    for (UINT32 S3 = 0; S3 < 2; S3++) {
      SCOPED_TRACE(testing::Message() << "straps " << Case.S2 << Case.S1 << Case.S0 << " S3 " << S3);
      _gZrHostPcd_PcdPlatformId = 0x11111111;
      _gZrHostPcd_PcdBoardId = 0x2222;
      SetStraps(Case.S2, Case.S1, Case.S0, S3);
      EXPECT_EQ(DetectBoardId(), EFI_SUCCESS);
      EXPECT_EQ(PcdGet32(PcdPlatformId), Case.PlatformId ? Case.PlatformId : 0x11111111u);
      EXPECT_EQ(PcdGet16(PcdBoardId), Case.PlatformId ? Case.BoardId : 0x2222u);
    }
  }
}

TEST_F(BoardIdentityTest, StrapPadsBecomeGpioInputs)
{
  SetStraps(1, 1, 1, 1);
  DetectBoardId();
  for (auto [Group, Pad] : {std::pair{BOARD_STRAP_S0_GROUP, BOARD_STRAP_S0_PAD},
                            {BOARD_STRAP_S1_GROUP, BOARD_STRAP_S1_PAD},
                            {BOARD_STRAP_S2_GROUP, BOARD_STRAP_S2_PAD},
                            {BOARD_STRAP_S3_GROUP, BOARD_STRAP_S3_PAD}}) {
    UINT32 Dw0 = PadDw0(Group, Pad);
    EXPECT_EQ(Dw0 & ZR_GPIO_DW0_PMODE, 0u) << "GPIO mode";
    EXPECT_EQ(Dw0 & ZR_GPIO_DW0_RX_DIS, 0u) << "input buffer on";
    EXPECT_NE(Dw0 & ZR_GPIO_DW0_TX_DIS, 0u) << "output off";
  }
}

TEST_F(BoardIdentityTest, UnusablePadsReadAsZero)
{
  EXPECT_EQ(ReadBoardStrap(2, 0xFF), 0);
  // A pad the host does not own is neither configured nor read.
  SetStraps(1, 1, 1, 0);
  UINT32 Count = 0;
  const ZR_GPIO_GROUP_ENTRY &Row = GetGpioGroupTable(&Count)[BOARD_STRAP_S2_GROUP];
  Fw().Bus().Board()->Pch.Pcr[Row.Community - ZR_BOARD_PCH_PCR_FIRST_COMMUNITY][(Row.PadOwn + 4) / 4] = 0x100;
  EXPECT_EQ(ReadBoardStrap(BOARD_STRAP_S2_GROUP, BOARD_STRAP_S2_PAD), 0);
  EXPECT_NE(PadDw0(BOARD_STRAP_S2_GROUP, BOARD_STRAP_S2_PAD) & ZR_GPIO_DW0_RX_DIS, 0u);
}

}  // namespace
