/** @file
  The brightness curve: the fifth-root ratio, the default and computed inner
  points, the panel record's tables and the OpRegion brightness map.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "DisplayRules.h"
#include "EdidFixture.h"

namespace {

using namespace DisplayTest;
using Zr::Host::FirmwareTest;

class BrightnessCurveTest : public FirmwareTest {};

UINT8 (&Raw(Edid &E))[256]
{
  return *reinterpret_cast<UINT8(*)[256]>(E.data());
}

TEST_F(BrightnessCurveTest, WorkedRatios)
{
  UINTN Rounds = 0;
  EXPECT_EQ(Display::FifthRootRatio(40ull * 1000000000000000ull / 5, &Rounds), 1515u);
  EXPECT_EQ(Rounds, 4u);
  EXPECT_EQ(Display::FifthRootRatio(400ull * 1000000000000000ull / 40, &Rounds), 1584u);
  EXPECT_EQ(Rounds, 5u);
  Display::FifthRootRatio(0, &Rounds);
  EXPECT_EQ(Rounds, 11u) << "at most 11 rounds";
}

TEST_F(BrightnessCurveTest, DefaultAnchorsKeepTheDefaultInnerPoints)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 1);
  PutBrightness(E, 108, 3, {10, 100, 250}, {10, 60, 200});
  Display::CoarseCurve Curve = {};
  Display::ComputeCurve(Zr::ByteView(E.data(), 256), 108, Curve);
  const UINT32 Expected[11] = {1000, 1431, 2048, 2930, 4193, 6000, 7634, 9712, 12346, 15720, 20000};
  for (size_t i = 0; i < 11; i++) {
    EXPECT_EQ(Curve.Luminance[i], Expected[i]) << i;
  }
  EXPECT_EQ(Curve.Duty[0], 10);
  EXPECT_EQ(Curve.Duty[5], 100);
  EXPECT_EQ(Curve.Duty[10], 250);
  for (size_t i = 1; i < 10; i++) {
    EXPECT_GT(Curve.Duty[i], Curve.Duty[i - 1]) << "duty is interpolated along the luminance, " << i;
  }
}

TEST_F(BrightnessCurveTest, ComputedInnerPointsOfTheWorkedAnchors)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 1);
  PutBrightness(E, 108, 3, {0, 128, 255}, {5, 40, 400});
  Display::CoarseCurve Curve = {};
  Display::ComputeCurve(Zr::ByteView(E.data(), 256), 108, Curve);
  // Point i = point i-1 x R, rounded, with R = 1515 and then 1584.
  UINT32 Point = 500;
  for (size_t i = 1; i < 5; i++) {
    Point = (Point * 1515 + 500) / 1000;
    EXPECT_EQ(Curve.Luminance[i], Point) << i;
  }
  Point = 4000;
  for (size_t i = 6; i < 10; i++) {
    Point = (Point * 1584 + 500) / 1000;
    EXPECT_EQ(Curve.Luminance[i], Point) << i;
  }
  EXPECT_EQ(Curve.Luminance[10], 40000u);
}

TEST_F(BrightnessCurveTest, ZeroAnchorsNeverDivide)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 1);
  PutBrightness(E, 108, 3, {20, 20, 20}, {0, 0, 0}, 5, 6, 60);
  Display::CoarseCurve Curve = {};
  Display::ComputeCurve(Zr::ByteView(E.data(), 256), 108, Curve);
  for (size_t i = 0; i < 11; i++) {
    EXPECT_EQ(Curve.Duty[i], 20) << i;
  }
  ZR_PANEL_RECORD Record = {};
  Display::BuildPanelRecord(Raw(E), Curve, Record);  // L2 - 60 is 0
  EXPECT_EQ(UINT32(Record.CurveSlope), 0);
}

TEST_F(BrightnessCurveTest, PanelWithoutDescriptors)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 1);
  E[19] = 3;
  Display::CoarseCurve Curve = {};
  ZR_PANEL_RECORD Record = {};
  Display::BuildPanelRecord(Raw(E), Curve, Record);
  EXPECT_EQ(UINT32(Record.InputFlags), 0) << "only EDID 1.4 sets input flags";
  EXPECT_EQ(UINT32(Record.HorizontalSizeCm), 31);
  EXPECT_EQ(UINT32(Record.CoarsePointCount), 11);
  EXPECT_EQ(UINT32(Record.FinePointCount), 21);
  for (size_t i = 0; i < 21; i++) {
    EXPECT_EQ(UINT32(Record.DutyTable[i]), 0);
    EXPECT_EQ(UINT32(Record.LuminanceTable[i]), 0);
    EXPECT_EQ(UINT32(Record.PercentTable[i]), 5 * i);
  }
  for (size_t i = 0; i < 11; i++) {
    EXPECT_EQ(UINT32(Record.SecondaryDutyPermille[i]), 0x00FF);
    EXPECT_EQ(UINT32(Record.LevelIndex[i]), 2 * i);
  }
}

TEST_F(BrightnessCurveTest, RecordFromBothDescriptors)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 1);
  PutBrightness(E, 108, 2, {10, 100, 250}, {10, 60, 200}, 3, 4, 300);
  PutBrightness(E, 90, 3, {0, 127, 255}, {10, 60, 200});
  E[108 + 16] = 0x20;  // tag 2 filler in the high L2 byte
  Checksum(E, 0);
  Display::CoarseCurve Curve = {};
  ZR_PANEL_RECORD Record = {};
  Display::BuildPanelRecord(Raw(E), Curve, Record);
  EXPECT_EQ(E[108 + 16], 0) << "a tag-2 filler is cleared";
  EXPECT_TRUE(BlockSumsToZero(E, 0));
  EXPECT_EQ(UINT32(Record.InputFlags), ZR_PANEL_INPUT_DIGITAL | ZR_PANEL_INPUT_DEEP_COLOR);
  EXPECT_EQ(UINT32(Record.DutyTable[0]), 10);
  EXPECT_EQ(UINT32(Record.DutyTable[10]), 100);
  EXPECT_EQ(UINT32(Record.DutyTable[20]), 250);
  EXPECT_EQ(UINT32(Record.DutyTable[1]), UINT32(Record.DutyTable[0] + Record.DutyTable[2]) >> 1);
  EXPECT_EQ(UINT32(Record.LuminanceTable[0]), 10);
  EXPECT_EQ(UINT32(Record.LuminanceTable[2]), 14) << "1431 rounds to 14 cd/m2";
  EXPECT_EQ(UINT32(Record.LuminanceTable[20]), 200);
  EXPECT_EQ(UINT32(Record.PanelDutyCurve[5]), 100);
  EXPECT_EQ(UINT32(Record.SecondaryDutyPermille[0]), 0);
  EXPECT_EQ(UINT32(Record.SecondaryDutyPermille[5]), 498) << "127 x 1000 / 255 rounds up";
  EXPECT_EQ(UINT32(Record.SecondaryDutyPermille[10]), 1000);
  // L2 300: VA = 4 x 800000 / 300, VB = 3 x 400000 / 60; slope (VA - VB) / 240.
  INT32 Va = 4 * 800000 / 300;
  INT32 Vb = 3 * 400000 / 60;
  INT16 Slope = static_cast<INT16>(static_cast<INT16>(static_cast<UINT16>(Va) - static_cast<UINT16>(Vb)) / 240);
  EXPECT_EQ(UINT32(Record.CurveSlope), BIT15 | static_cast<UINT16>(-Slope));
  EXPECT_EQ(UINT32(Record.CurveIntercept), static_cast<UINT16>((Va - Slope * 300) / 1000));
}

TEST_F(BrightnessCurveTest, BacklightMapSkipsFinePoint17)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 1);
  PutBrightness(E, 108, 3, {0, 128, 255}, {5, 40, 400});
  Display::CoarseCurve Curve = {};
  ZR_PANEL_RECORD Record = {};
  Display::BuildPanelRecord(Raw(E), Curve, Record);
  Display::BacklightMap Map = Display::BuildBacklightMap(Record, 0);
  EXPECT_EQ(UINT32(Map.Bclp), 0x800000FFu);
  EXPECT_EQ(UINT32(Map.Cblv), 0x80000000u) << "level 0";
  EXPECT_EQ(UINT32(Map.Bclm[0]), 0x8000 | 0 | Record.DutyTable[0]);
  EXPECT_EQ(UINT32(Map.Bclm[16]), 0x8000 | (80 << 8) | Record.DutyTable[16]);
  EXPECT_EQ(UINT32(Map.Bclm[17]), 0x8000 | (90 << 8) | Record.DutyTable[18]);
  EXPECT_EQ(UINT32(Map.Bclm[19]), 0x8000 | (100 << 8) | Record.DutyTable[20]);
  EXPECT_EQ(Display::BuildBacklightMap(Record, 10).Cblv, 0x80000064u);
  EXPECT_EQ(Display::BuildBacklightMap(Record, 200).Cblv, 0x80000000u) << "an index beyond the table reads level 0";
  Record.FinePointCount = 25;
  Map = Display::BuildBacklightMap(Record, 0);
  EXPECT_EQ(UINT32(Map.Bclm[16]), 0x8000 | (90 << 8) | Record.DutyTable[18]);
  EXPECT_EQ(UINT32(Map.Bclm[17]), 0) << "fine point 21 lies beyond the tables";
}

}  // namespace
