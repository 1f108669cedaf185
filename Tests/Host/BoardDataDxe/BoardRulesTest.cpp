/** @file
  The board data driver's rules: the EC fan limit, the EC release value,
  the panels without a brightness map, and the POST code of the signal.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include "BoardData.h"

extern "C" {
#include <Library/ErrorSignalLib.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::Space;

class BoardRulesTest : public FirmwareTest {};

TEST_F(BoardRulesTest, FanLimitByBoardAndGpu)
{
  struct Case {
    UINT32 PlatformId;
    UINT8 LowFan;
    UINT16 Gpu;
    UINT8 Value;
  };
  const Case Cases[] = {
    {0x7E1A00B7, 1, 0x1FB9, 120}, {0x7E1A00B5, 0, 0x1FB9, 150}, {0x7E1A00B6, 0, 0x1FB8, 150},
    {0x7E1A00B6, 0, 0xFFFF, 200}, {0x7E1A00B5, 2, 0x1F36, 200}, {0x12345678, 1, 0x1FB8, 200},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(BoardData::BoardFanValue(C.PlatformId, C.LowFan, C.Gpu), C.Value)
      << std::hex << C.PlatformId << " " << unsigned(C.LowFan) << " " << C.Gpu;
  }
}

TEST_F(BoardRulesTest, EcReleaseFromVersionCharacters)
{
  const CHAR8 Hex[6] = {'0', '0', '0', '1', 'a', '2'};
  const CHAR8 Point[6] = {'0', '0', '0', '1', '.', '2'};
  const CHAR8 Upper[6] = {'F', 'E', 'D', 'C', 'B', 'A'};
  const CHAR8 Nothing[6] = {};
  EXPECT_EQ(BoardData::EcReleaseValue(Hex), 0x1A2u);
  EXPECT_EQ(BoardData::EcReleaseValue(Point), 0x102u) << "a point counts as 0";
  EXPECT_EQ(BoardData::EcReleaseValue(Upper), 0xFEDCBAu);
  EXPECT_EQ(BoardData::EcReleaseValue(Nothing), 0u);
}

TEST_F(BoardRulesTest, FourPanelsKeepAnEmptyBrightnessMap)
{
  for (UINT32 Panel : {0x0661E430u, 0x069DE430u, 0x08DBE509u, 0xCD8CAF06u}) {
    EXPECT_TRUE(BoardData::PanelNeedsEmptyBrightnessMap(Panel)) << std::hex << Panel;
  }
  EXPECT_FALSE(BoardData::PanelNeedsEmptyBrightnessMap(0x0661E431));
  EXPECT_FALSE(BoardData::PanelNeedsEmptyBrightnessMap(0));
}

TEST_F(BoardRulesTest, SignalWritesThePostCodeFirst)
{
  Fw().Bus().Board()->Ec.Ram[ZR_EC_ERROR_CODE_REGISTER] = 0x33;
  Fw().Bus().ClearLog();
  EXPECT_EQ(BoardData::SignalErrorCode(0, 0), EFI_SUCCESS);
  ASSERT_FALSE(Fw().Bus().Log().empty());
  const auto &First = Fw().Bus().Log().front();
  EXPECT_EQ(First.Address, ZR_POST_CODE_PORT);
  EXPECT_TRUE(First.Write);
  EXPECT_EQ(First.Value, ZR_ERROR_SIGNAL_POST_CODE);
  EXPECT_EQ(Fw().Bus().Board()->Ec.Ram[ZR_EC_ERROR_CODE_REGISTER], 0) << "(0, 0) clears the LED code";

  Fw().Bus().ClearLog();
  EXPECT_EQ(BoardData::SignalErrorCode(2, 0), EFI_SUCCESS);
  EXPECT_EQ(Fw().Bus().Log().size(), 1u) << "only the POST code";
}

TEST_F(BoardRulesTest, EcVersionFromTheKeyboardController)
{
  // QEMU-less host: the controller's ports read as all-ones, so the
  // commands time out and the version stays empty.
  BoardData::ReadEcVersion();
  const CHAR8(&Text)[6] = BoardData::EcVersionText();
  for (CHAR8 Character : Text) {
    EXPECT_EQ(Character, 0);
  }
  EXPECT_TRUE(Fw().Bus().Accesses(Space::Io, 0x64, TRUE).empty()) << "no command without the controller";
}

}  // namespace
