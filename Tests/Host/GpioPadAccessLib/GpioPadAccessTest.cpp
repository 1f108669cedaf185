/** @file
  PCH series detection, pad validity, locked pads and the sideband
  transaction, against the board's PCH model.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <BoardModel/BoardState.h>

extern "C" {
#include <Library/GpioPadAccessLib.h>
}

namespace {

using Zr::Host::BusAccess;
using Zr::Host::FirmwareTest;
using Zr::Host::Space;

// Runs the pad library against a modelled PCH. A test sets the model's registers, LPC device id or
// fault switches directly, calls the library, and then checks the returned status, the registers
// and the log of bus accesses. The log is what shows that a refused or needless access did not
// happen, so tests clear it after any setup that goes over the bus.
constexpr UINT8 kCommunity6A = 0x6A;
constexpr UINT64 kSbiAddr = ZR_PCH_P2SB_CONFIG_BASE + ZR_P2SB_SBIADDR;

class GpioTest : public FirmwareTest {
protected:
  Zr::Board::PchState &Pch() { return Fw().Bus().Board()->Pch; }
  // Reaches the model's register without a bus access, so neither seeding nor checking shows up in
  // the log. Offset is in bytes: 0x650 is element 0x194.
  UINT32 &Pcr(UINT8 Community, UINT32 Offset)
  {
    return Pch().Pcr[Community - ZR_BOARD_PCH_PCR_FIRST_COMMUNITY][Offset / 4];
  }
  void SetLpcDeviceId(UINT16 Id)
  {
    // The device id sits in bytes 2 and 3 of the configuration space, low byte first: 0x9D84 is
    // stored as 84 9D.
    Pch().LpcConfig[2] = static_cast<UINT8>(Id);
    Pch().LpcConfig[3] = static_cast<UINT8>(Id >> 8);
  }
  // The library goes by the device id and the model by Series, so both have to change together.
  void UsePchH()
  {
    SetLpcDeviceId(0xA305);
    Pch().Series = ZR_BOARD_SERIES_H;
  }
  /// The lock registers that sideband messages addressed, as SBIADDR names them.
  std::vector<UINT64> SidebandTargets()
  {
    std::vector<UINT64> Targets;
    for (const BusAccess &Access : Fw().Bus().Accesses(Space::Mmio, kSbiAddr, TRUE)) {
      Targets.push_back(Access.Value);
    }
    return Targets;
  }
};

// One device id with the series and the number of pad groups expected for it.
struct SeriesCase {
  UINT16 LpcId;
  UINT8 Series;
  UINT32 Groups;
};

class SeriesTest : public GpioTest, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesTest, ComesFromTheMaskedLpcDeviceId)
{
  SetLpcDeviceId(GetParam().LpcId);
  EXPECT_EQ(DetectPchSeries(), GetParam().Series);
  UINT32 Count = 0;
  EXPECT_NE(GetGpioGroupTable(&Count), nullptr);
  EXPECT_EQ(Count, GetParam().Groups);
  // Chip id 4 on PCH-LP, 3 on PCH-H and on an unknown series.
  UINT32 Chip = (GetParam().Series == ZR_PCH_SERIES_LP) ? ZR_GPIO_CHIP_PCH_LP : ZR_GPIO_CHIP_PCH_H;
  EXPECT_TRUE(IsGpioPadValid(Chip << 24));
  // 7 - Chip swaps the two chip ids, 4 and 3, so each series must refuse the pads of the other.
  EXPECT_FALSE(IsGpioPadValid((7 - Chip) << 24));
  EXPECT_EQ(GetBoardStrapPadId(), (Chip << 24) | 0x0007000E);
}

INSTANTIATE_TEST_SUITE_P(LpcIds, SeriesTest,
                         ::testing::Values(SeriesCase{0x0284, ZR_PCH_SERIES_LP, 15},
                                           SeriesCase{0x9D84, ZR_PCH_SERIES_LP, 15},
                                           SeriesCase{0x068E, ZR_PCH_SERIES_H, 17},
                                           SeriesCase{0xA305, ZR_PCH_SERIES_H, 17},
                                           SeriesCase{0xA320, ZR_PCH_SERIES_UNKNOWN, 17}),
                         [](const ::testing::TestParamInfo<SeriesCase> &Info) {
                           // The name becomes part of the test's name, which has to be unique and
                           // may hold only letters, digits and underscores; 0x0284 gives Id0284.
                           char Name[16];
                           snprintf(Name, sizeof(Name), "Id%04X", Info.param.LpcId);
                           return std::string(Name);
                         });

TEST_F(GpioTest, OnlyARecognisedSeriesIsCached)
{
  SetLpcDeviceId(0xA320);
  EXPECT_EQ(DetectPchSeries(), ZR_PCH_SERIES_UNKNOWN);
  SetLpcDeviceId(0x9D84);
  EXPECT_EQ(DetectPchSeries(), ZR_PCH_SERIES_LP) << "an unknown id is read again";
  // The id changes once more after a recognised one. The old answer, given without a single read,
  // shows that it comes from the cache.
  SetLpcDeviceId(0xA305);
  Fw().Bus().ClearLog();
  EXPECT_EQ(DetectPchSeries(), ZR_PCH_SERIES_LP);
  EXPECT_EQ(Fw().Bus().Reads(), 0u);
}

TEST_F(GpioTest, PadValidityOnPchLp)
{
  struct Case {
    ZR_GPIO_PAD_ID Pad;
    BOOLEAN Valid;
  };
  // A pad id holds the chip in its top byte, then the group, then the pad number: 0x04020017 is
  // chip 4, group 2, pad 23.
  const Case Cases[] = {
    {0x04020017, TRUE},   // last pad of group 2 (24 pads)
    {0x04020018, FALSE},  // pad number equal to PadCount
    {0x03020005, FALSE},  // the PCH-H chip id
    {0x040E0005, TRUE},   // group 14, the last group
    {0x040F0000, FALSE},  // group index 15
  };
  for (const Case &Each : Cases) {
    EXPECT_EQ(IsGpioPadValid(Each.Pad), Each.Valid) << std::hex << Each.Pad;
  }
  EXPECT_TRUE(IsGpioGroupDwValid(0x0409, 1));  // group 9 has 40 pads: dwords 0 and 1
  // Dword 0 covers pads 0 to 31 and dword 1 pads 32 to 63, so the 40 pads leave nothing for dword
  // 2.
  EXPECT_FALSE(IsGpioGroupDwValid(0x0409, 2));
  EXPECT_FALSE(IsGpioGroupDwValid(0x040F, 0));
  EXPECT_FALSE(IsGpioGroupDwValid(0x0302, 0));
}

TEST_F(GpioTest, LockedPadIsUnlockedAroundTheWriteAndEndsLocked)
{
  constexpr ZR_GPIO_PAD_ID Pad = 0x04020005;  // community 0x6A, DW0 at 0x650
  Pcr(kCommunity6A, 0x80) = 1u << 5;          // PADCFGLOCK
  Pcr(kCommunity6A, 0x650) = 0x00000100;      // TXDIS, GPIO mode
  EXPECT_EQ(SetGpioPadMode(Pad, (2 << 1) | 1), EFI_SUCCESS);

  // Mode 2 lands at bit 10 as 0x800, beside the 0x100 that was there before.
  EXPECT_EQ(Pcr(kCommunity6A, 0x650), 0x00000900u) << "the write reached the pad";
  EXPECT_EQ(Pcr(kCommunity6A, 0x80), 1u << 5) << "and the pad is locked again";
  // Two messages to the same register, one to unlock and one to lock again. The address is the
  // community in the top byte and the register offset below it.
  EXPECT_THAT(SidebandTargets(), ::testing::ElementsAre(0x6A000080u, 0x6A000080u));
  EXPECT_EQ(Pch().SidebandCount, 2u);
}

TEST_F(GpioTest, ChangingTxStateAloneTouchesOnlyTheTxLock)
{
  // The subtraction gives 0x04020006. Each pad takes 16 bytes, so DW0 is at 0x660, one step after
  // pad 5 at 0x650.
  constexpr ZR_GPIO_PAD_ID Pad = 0x04020021 - 0x1B;  // group 2 pad 6
  Pcr(kCommunity6A, 0x80) = 1u << 6;
  Pcr(kCommunity6A, 0x84) = 1u << 6;  // PADCFGLOCKTX
  // Both locks are set, yet only the one at 0x84 may be opened, because no bit other than the TX
  // state changes.
  ModifyGpioPadDw0(Pad, ~ZR_GPIO_DW0_TX_STATE, ZR_GPIO_DW0_TX_STATE);

  EXPECT_EQ(Pcr(kCommunity6A, 0x660) & ZR_GPIO_DW0_TX_STATE, ZR_GPIO_DW0_TX_STATE);
  EXPECT_THAT(SidebandTargets(), ::testing::ElementsAre(0x6A000084u, 0x6A000084u));
  EXPECT_EQ(Pcr(kCommunity6A, 0x84), 1u << 6);
  EXPECT_EQ(Pcr(kCommunity6A, 0x80), 1u << 6);
}

TEST_F(GpioTest, UnlockedPadNeedsNoSideband)
{
  ModifyGpioPadDw0(0x04020005, ~ZR_GPIO_DW0_RX_DIS, 0);
  EXPECT_TRUE(SidebandTargets().empty());
}

TEST_F(GpioTest, PadOfAnUnknownGroupIsNeverAccessed)
{
  // Detects the series first, so that its own reads are out of the log before the count starts.
  ASSERT_EQ(DetectPchSeries(), ZR_PCH_SERIES_LP);
  Fw().Bus().ClearLog();
  ZR_GPIO_PAD_ID Pad = 0x04200001;  // group 0x20: PCH-LP has 15
  EXPECT_EQ(ReadGpioPadDw0(Pad), MAX_UINT32);
  // These masks would set every bit, so a write that got through could not go unnoticed.
  ModifyGpioPadDw0(Pad, 0, 0xFFFFFFFF);
  EXPECT_EQ(Fw().Bus().Reads() + Fw().Bus().Writes(), 0u);
}

TEST_F(GpioTest, AbsentRegistersReadAsZeroWithoutAccess)
{
  UsePchH();
  ASSERT_EQ(DetectPchSeries(), ZR_PCH_SERIES_H);
  Fw().Bus().ClearLog();
  // Starts as all ones, so that a zero afterwards can only have been written by the call.
  UINT32 Value = 0xFFFFFFFF;
  ReadGpioGroupRegister(ZrGpioGpiSmiEn, 0, 0, &Value);
  EXPECT_EQ(Value, 0u);
  Value = 0xFFFFFFFF;
  ReadGpioGroupRegister(static_cast<ZR_GPIO_REGISTER_KIND>(8), 1, 0, &Value);
  EXPECT_EQ(Value, 0u);
  EXPECT_EQ(Fw().Bus().Reads() + Fw().Bus().Writes(), 0u);

  Pcr(0x6E, 0x1A4) = 0x12345678;  // group 1 has one
  ReadGpioGroupRegister(ZrGpioGpiSmiEn, 1, 0, &Value);
  EXPECT_EQ(Value, 0x12345678u);
  // This register kind is not a lock, so the lock function refuses it even though group 1 has the
  // register.
  EXPECT_EQ(ModifyGpioLockRegister(ZrGpioGpiSmiEn, 0x0301, 0, 0, 0), EFI_UNSUPPORTED);
}

TEST_F(GpioTest, SidebandWriteReachesTheLockRegister)
{
  UINT32 Data = 0x00F0000F;
  // Starts nonzero to show that success stores the 0.
  UINT8 Response = 0xFF;
  EXPECT_EQ(WritePchSidebandRegister(kCommunity6A, 0x88, &Data, &Response, ZR_P2SB_OPCODE_GPIO_LOCK), EFI_SUCCESS);
  EXPECT_EQ(Response, 0);
  EXPECT_EQ(Pcr(kCommunity6A, 0x88), 0x00F0000Fu);
}

TEST_F(GpioTest, SidebandRefusesOpcodesAndAHiddenBridge)
{
  UINT32 Data = 1;
  UINT8 Response = 0;
  EXPECT_EQ(WritePchSidebandRegister(kCommunity6A, 0x80, &Data, &Response, 0x02), EFI_INVALID_PARAMETER);
  // The opcode is refused before the bus is used at all. For the hidden bridge below only writes
  // are ruled out, as the library may read to find out that it is hidden.
  EXPECT_EQ(Fw().Bus().Reads() + Fw().Bus().Writes(), 0u);

  Pch().P2sbHidden = 1;
  EXPECT_EQ(WritePchSidebandRegister(kCommunity6A, 0x80, &Data, &Response, ZR_P2SB_OPCODE_GPIO_LOCK), EFI_DEVICE_ERROR);
  EXPECT_EQ(Fw().Bus().Writes(), 0u);
  EXPECT_EQ(Pcr(kCommunity6A, 0x80), 0u);
}

TEST_F(GpioTest, SidebandErrorResponseIsADeviceError)
{
  Pch().FaultSidebandError = 1;
  UINT32 Data = 1;
  UINT8 Response = 0;
  EXPECT_EQ(WritePchSidebandRegister(kCommunity6A, 0x80, &Data, &Response, ZR_P2SB_OPCODE_GPIO_LOCK), EFI_DEVICE_ERROR);
  // The bridge's own response is still handed back next to the error status.
  EXPECT_EQ(Response, 1);
  EXPECT_EQ(LockGpioPadCfg(0x0402, 0, 1), EFI_DEVICE_ERROR) << "the lock change reports it";
}

TEST_F(GpioTest, SidebandThatStaysBusyTimesOut)
{
  Pch().FaultSidebandBusy = 1;
  UINT32 Data = 1;
  UINT8 Response = 0;
  EXPECT_EQ(WritePchSidebandRegister(kCommunity6A, 0x80, &Data, &Response, ZR_P2SB_OPCODE_GPIO_LOCK), EFI_TIMEOUT);
  // The vendor id, the idle check, SBISTAT for the opcode and for the start
  // bit, then every poll of the message that never completes.
  EXPECT_EQ(Fw().Bus().Reads(), 4u + ZR_P2SB_POLL_LIMIT);
  EXPECT_EQ(Pcr(kCommunity6A, 0x80), 0u);
}

}  // namespace
