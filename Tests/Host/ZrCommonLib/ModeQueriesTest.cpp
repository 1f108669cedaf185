/** @file
  Manufacturing mode, fast boot and the extended CMOS checksum, against
  the board's CMOS model.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <BoardModel/BoardState.h>

extern "C" {
#include <Library/ZrCommonLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

class ModeQueriesTest : public FirmwareTest {
protected:
  UINT8 *Cmos() { return Fw().Bus().Board()->Cmos.Bytes; }
};

TEST_F(ModeQueriesTest, ManufacturingModeIsTheProtocolsAnswer)
{
  EXPECT_FALSE(InManufacturingMode()) << "absent: not in manufacturing";
  Fw().Platform().InstallManufacturingMode(TRUE);
  EXPECT_TRUE(InManufacturingMode());
}

struct FastBootCase {
  const char *Name;
  BOOLEAN PendingWork;
  BOOLEAN CmosFlag;
  BOOLEAN Policy;
  EFI_STATUS PolicyStatus;
  std::optional<UINT32> PolicyMode;
  BOOLEAN Active;
};

class FastBootTest : public ModeQueriesTest, public ::testing::WithParamInterface<FastBootCase> {};

TEST_P(FastBootTest, Decides)
{
  const FastBootCase &Case = GetParam();
  if (Case.PendingWork) {
    Fw().Platform().InstallPendingWorkMarker();
  }
  Cmos()[ZR_EXT_CMOS_FAST_BOOT] = Case.CmosFlag ? 0xF1 : 0xF0;  // only bit 0 counts
  if (Case.Policy) {
    Fw().Platform().InstallFastBootPolicy(Case.PolicyStatus, Case.PolicyMode);
  }
  EXPECT_EQ(IsFastBootActive(), Case.Active);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, FastBootTest,
  ::testing::Values(FastBootCase{"PendingWorkWins", TRUE, TRUE, TRUE, EFI_SUCCESS, 1, FALSE},
                    FastBootCase{"CmosFlagClear", FALSE, FALSE, TRUE, EFI_SUCCESS, 1, FALSE},
                    FastBootCase{"NoPolicy", FALSE, TRUE, FALSE, EFI_SUCCESS, std::nullopt, TRUE},
                    FastBootCase{"PolicyFails", FALSE, TRUE, TRUE, EFI_DEVICE_ERROR, std::nullopt, TRUE},
                    FastBootCase{"PolicyFast", FALSE, TRUE, TRUE, EFI_SUCCESS, 1, TRUE},
                    FastBootCase{"PolicyNotFast", FALSE, TRUE, TRUE, EFI_SUCCESS, 0, FALSE},
                    FastBootCase{"PolicyLeavesModeAlone", FALSE, TRUE, TRUE, EFI_SUCCESS, std::nullopt, FALSE}),
  [](const ::testing::TestParamInfo<FastBootCase> &Info) { return std::string(Info.param.Name); });

UINT16 StoredChecksum(const UINT8 *Bytes)
{
  return static_cast<UINT16>((Bytes[ZR_EXT_CMOS_CHECKSUM_HIGH] << 8) | Bytes[ZR_EXT_CMOS_CHECKSUM_LOW]);
}

TEST_F(ModeQueriesTest, WritesInTheCoveredRangeKeepTheChecksum)
{
  for (UINTN Index = ZR_EXT_CMOS_CHECKSUM_FIRST; Index <= ZR_EXT_CMOS_CHECKSUM_LAST; Index++) {
    Cmos()[Index] = 0xFF;
  }
  ExtCmosWrite(0x10, 0xFF);
  EXPECT_EQ(StoredChecksum(Cmos()), 78 * 0xFF) << "big-endian, high byte at 0x5E";

  ExtCmosWrite(0x5D, 0x01);
  EXPECT_EQ(Cmos()[0x5D], 0x01);
  EXPECT_EQ(StoredChecksum(Cmos()), 77 * 0xFF + 1);
}

TEST_F(ModeQueriesTest, WritesOutsideTheRangeLeaveTheChecksumAlone)
{
  Cmos()[ZR_EXT_CMOS_CHECKSUM_HIGH] = 0xAA;
  Cmos()[ZR_EXT_CMOS_CHECKSUM_LOW] = 0xBB;
  ExtCmosWrite(ZR_EXT_CMOS_FAST_BOOT, 0x01);
  EXPECT_EQ(Cmos()[ZR_EXT_CMOS_FAST_BOOT], 0x01);
  EXPECT_EQ(StoredChecksum(Cmos()), 0xAABB);

  ExtCmosWrite(ZR_EXT_CMOS_CHECKSUM_HIGH, 0x12);  // the checksum byte itself: no recomputation
  EXPECT_EQ(StoredChecksum(Cmos()), 0x12BB);
  EXPECT_EQ(ExtCmosRead(ZR_EXT_CMOS_FAST_BOOT), 0x01);
}

}  // namespace
