/** @file
  The data-area values of ACPI enable and the PMC command it may send.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>

#include "AcpiModeAreas.h"
#include "KbcEcAccess.h"

namespace {

using Zr::Host::BusDevice;
using Zr::Host::FirmwareTest;
using Zr::Host::Space;
using namespace Kbc;

TEST(AcpiModeAreasTest, ListedVideoRoms)
{
  struct Case {
    UINT16 Vendor, Device;
    BOOLEAN Listed;
  } const Cases[] = {
    {0x8086, 0x5904, TRUE},  {0x8086, 0x59D0, TRUE},  {0x8086, 0x3ECC, TRUE},
    {0x8086, 0x5916, FALSE}, {0x1002, 0x5904, FALSE}, {0x8086, 0xCC00, FALSE},  // only the low byte counts
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(IsListedVideoRom(C.Vendor, C.Device), C.Listed) << std::hex << C.Vendor << ":" << C.Device;
  }
}

TEST(AcpiModeAreasTest, DisplayAreaGetsItsValuesAndNothingElse)
{
  ZR_DISPLAY_DATA_AREA Area;
  std::memset(&Area, 0xA5, sizeof(Area));
  FillDisplayArea(Area, FALSE);
  EXPECT_EQ(Area.BrightnessLevel, 100);
  EXPECT_EQ(Area.DisplayIdCount, 5);
  EXPECT_EQ(Area.OutputMask, 15);
  const UINT32 Ids[] = {0x80000100, 0x80000400, 0x80000300, 0x80000301, 0x80000302};
  EXPECT_EQ(std::memcmp(Area.DisplayIds, Ids, sizeof(Ids)), 0);
  EXPECT_EQ(Area.LegacyRomMatch, 0xA5) << "an unlisted ROM leaves the byte alone";
  EXPECT_EQ(Area.AcpiEnabled, 0xA5) << "set later, by ACPI enable itself";
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(&Area);
  EXPECT_EQ(Bytes[0x80], 100);
  EXPECT_EQ(Bytes[0x15], 5);
  EXPECT_EQ(Bytes[0x16], 0x00);
  EXPECT_EQ(Bytes[0x19], 0x80);

  FillDisplayArea(Area, TRUE);
  EXPECT_EQ(Bytes[5], 1);
}

TEST(AcpiModeAreasTest, XhciBarKeepsBothHalvesWithoutTypeBits)
{
  EXPECT_EQ(XhciBarForArea(0xFE10000C, 0x00000001), 0x1FE100008ull);
  EXPECT_EQ(XhciBarForArea(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFFFFFFFF9ull);
}

/// The PMC's IPC window: busy for BusyReads status reads, then the error bit as asked.
class PmcWindow : public BusDevice {
public:
  UINTN BusyReads = 0;
  BOOLEAN Error = FALSE;
  UINT32 Data[4] = {};
  UINT32 Command = 0;

  BOOLEAN Read(Space Kind, UINT64 Address, UINT32, UINT64 *Value) override
  {
    if ((Kind != Space::Mmio) || (Address != PmcIpcBase + 4)) {
      return FALSE;
    }
    *Value = (BusyReads > 0) ? BIT0 : (Error ? BIT1 : 0);
    BusyReads -= (BusyReads > 0) ? 1 : 0;
    return TRUE;
  }
  BOOLEAN Write(Space Kind, UINT64 Address, UINT32, UINT64 Value) override
  {
    if ((Kind != Space::Mmio) || (Address < PmcIpcBase) || (Address >= PmcIpcBase + 0x90)) {
      return FALSE;
    }
    if (Address == PmcIpcBase) {
      Command = static_cast<UINT32>(Value);
    } else if (Address >= PmcIpcBase + 0x80) {
      Data[(Address - PmcIpcBase - 0x80) / 4] = static_cast<UINT32>(Value);
    }
    return TRUE;
  }
};

class PmcIpcTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    Fw().Bus().Attach(Pmc);
  }
  void TearDown() override
  {
    Fw().Bus().Detach(Pmc);
    FirmwareTest::TearDown();
  }
  PmcWindow Pmc;
};

TEST_F(PmcIpcTest, DataThenCommandThenTheBusyPoll)
{
  Pmc.BusyReads = 3;
  const UINT32 Data[4] = {1, 1, 0, 0};
  EXPECT_EQ(PmcIpcCommand(Data), EFI_SUCCESS);
  EXPECT_EQ(Pmc.Command, 0x000810AAu);
  EXPECT_EQ(std::memcmp(Pmc.Data, Data, sizeof(Data)), 0);

  Pmc.Error = TRUE;
  EXPECT_EQ(PmcIpcCommand(Data), EFI_DEVICE_ERROR);

  Pmc.BusyReads = static_cast<UINTN>(-1);
  EXPECT_EQ(PmcIpcCommand(Data), EFI_TIMEOUT);
  EXPECT_GE(Fw().NowNs(), (PmcIpcPolls - 1) * PmcIpcPollUs * 1000ull) << "about a second of polling";
}

}  // namespace
