/** @file
  EC RAM bytes through the board's EC model, and the poll limits on
  virtual time: 0x20000 status reads 15 us apart, then EFI_TIMEOUT.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <BoardModel/BoardState.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
}

namespace {

using Zr::Host::BusAccess;
using Zr::Host::BusDevice;
using Zr::Host::FirmwareTest;
using Zr::Host::Space;

constexpr UINT64 kPollNs = ZR_EC_POLL_DELAY_US * 1000ull;

class EcRamAccessTest : public FirmwareTest {
protected:
  Zr::Board::EcState &Ec() { return Fw().Bus().Board()->Ec; }
  std::vector<BusAccess> CommandWrites() { return Fw().Bus().Accesses(Space::Io, ZR_EC_STATUS_PORT, TRUE); }
  UINTN StatusReads() { return Fw().Bus().Accesses(Space::Io, ZR_EC_STATUS_PORT, FALSE).size(); }
};

TEST_F(EcRamAccessTest, ReadsAndWritesRamBytes)
{
  Ec().Ram[0x20] = 0x5A;
  UINT8 Value = 0;
  EXPECT_EQ(EcReadRamByte(0x20, &Value), EFI_SUCCESS);
  EXPECT_EQ(Value, 0x5A);
  EXPECT_EQ(EcWriteRamByte(0x21, 0x77), EFI_SUCCESS);
  EXPECT_EQ(Ec().Ram[0x21], 0x77);

  // Command, address (and value) went to their ports, in this order.
  std::vector<std::pair<UINT64, UINT64>> Writes;
  for (const BusAccess &Access : Fw().Bus().Log()) {
    if (Access.Write) {
      Writes.emplace_back(Access.Address, Access.Value);
    }
  }
  EXPECT_THAT(Writes,
              ::testing::ElementsAre(std::pair<UINT64, UINT64>{0x66, 0x80}, std::pair<UINT64, UINT64>{0x62, 0x20},
                                     std::pair<UINT64, UINT64>{0x66, 0x81}, std::pair<UINT64, UINT64>{0x62, 0x21},
                                     std::pair<UINT64, UINT64>{0x62, 0x77}));
  EXPECT_TRUE(Fw().Bus().Unclaimed().empty());
}

TEST_F(EcRamAccessTest, StaleOutputIsDrainedBeforeTheCommand)
{
  Ec().Output = 0xEE;  // left by an interrupted read
  Ec().OutputFull = 1;
  Ec().Ram[0x30] = 0x11;
  UINT8 Value = 0;
  EXPECT_EQ(EcReadRamByte(0x30, &Value), EFI_SUCCESS);
  EXPECT_EQ(Value, 0x11);

  const auto &Log = Fw().Bus().Log();
  auto Drain = std::find_if(Log.begin(), Log.end(), [](const BusAccess &A) { return !A.Write && A.Address == 0x62; });
  auto Command = std::find_if(Log.begin(), Log.end(), [](const BusAccess &A) { return A.Write && A.Address == 0x66; });
  ASSERT_NE(Drain, Log.end());
  ASSERT_NE(Command, Log.end());
  EXPECT_LT(Drain - Log.begin(), Command - Log.begin()) << "the stale byte is read before the command";
  EXPECT_EQ(Drain->Value, 0xEEu);
}

TEST_F(EcRamAccessTest, InputBufferStuckFullTimesOutWithoutWritingTheCommand)
{
  Ec().FaultInputStuckFull = 1;
  UINT8 Value = 0x42;
  EXPECT_EQ(EcReadRamByte(0x20, &Value), EFI_TIMEOUT);
  EXPECT_EQ(Value, 0x42);
  EXPECT_EQ(StatusReads(), 1 + ZR_EC_POLL_LIMIT) << "the drain check, then the polls for room";
  EXPECT_EQ(Fw().NowNs(), (ZR_EC_POLL_LIMIT - 1) * kPollNs) << "about two seconds of virtual time";

  EXPECT_EQ(EcWriteRamByte(0x20, 1), EFI_TIMEOUT);
  EXPECT_TRUE(CommandWrites().empty());
  EXPECT_EQ(Ec().CommandWrites, 0u);
}

TEST_F(EcRamAccessTest, OutputNeverReadyTimesOutAndKeepsTheCallersByte)
{
  Ec().FaultOutputNeverReady = 1;
  Ec().Ram[0x20] = 0x5A;
  UINT8 Value = 0x42;
  EXPECT_EQ(EcReadRamByte(0x20, &Value), EFI_TIMEOUT);
  EXPECT_EQ(Value, 0x42);
  EXPECT_EQ(CommandWrites().size(), 1u) << "the command and address did go out";
  EXPECT_TRUE(Fw().Bus().Accesses(Space::Io, ZR_EC_DATA_PORT, FALSE).empty()) << "no data byte taken";
  EXPECT_EQ(EcReadRamByte(0x20, nullptr), EFI_INVALID_PARAMETER);
}

/// An EC whose status shows Busy bits until virtual time reaches ReadyAt;
/// everything else goes on to the board's model.
class SlowEc : public BusDevice {
public:
  SlowEc(UINT8 Busy, UINT8 Idle, UINT64 ReadyAt) : mBusy(Busy), mIdle(Idle), mReadyAt(ReadyAt) {}
  BOOLEAN Read(Space Kind, UINT64 Address, UINT32, UINT64 *Value) override
  {
    if ((Kind != Space::Io) || (Address != ZR_EC_STATUS_PORT)) {
      return FALSE;
    }
    *Value = (Zr::Host::Fw().NowNs() < mReadyAt) ? mBusy : mIdle;
    return TRUE;
  }
  BOOLEAN Write(Space, UINT64, UINT32, UINT64) override { return FALSE; }

private:
  UINT8 mBusy;
  UINT8 mIdle;
  UINT64 mReadyAt;
};

// The first read and the reads after the first 0x1FFFF delays count; the
// read after the 0x20000th delay is never made.
TEST_F(EcRamAccessTest, WaitsSucceedUpToTheLastPollAndNotAfter)
{
  struct Case {
    UINT8 Mask;
    UINT8 Busy;
    UINT8 Idle;
    UINT64 ReadyAfterDelays;
    EFI_STATUS Status;
  };
  const Case Cases[] = {
    {ZR_EC_WAIT_INPUT_EMPTY, ZR_EC_STATUS_IBF, 0, 0, EFI_SUCCESS},
    {ZR_EC_WAIT_INPUT_EMPTY, ZR_EC_STATUS_IBF, 0, ZR_EC_POLL_LIMIT - 1, EFI_SUCCESS},
    {ZR_EC_WAIT_INPUT_EMPTY, ZR_EC_STATUS_IBF, 0, ZR_EC_POLL_LIMIT, EFI_TIMEOUT},
    {ZR_EC_WAIT_OUTPUT_FULL, 0, ZR_EC_STATUS_OBF, ZR_EC_POLL_LIMIT - 1, EFI_SUCCESS},
    {ZR_EC_WAIT_OUTPUT_FULL, 0, ZR_EC_STATUS_OBF, ZR_EC_POLL_LIMIT, EFI_TIMEOUT},
  };
  for (const Case &Each : Cases) {
    UINT64 Start = Fw().NowNs();
    SlowEc Device(Each.Busy, Each.Idle, Start + Each.ReadyAfterDelays * kPollNs);
    Fw().Bus().Attach(Device);
    Fw().Bus().ClearLog();
    EXPECT_EQ(EcWaitStatus(Each.Mask), Each.Status) << "ready after " << Each.ReadyAfterDelays << " delays";
    EXPECT_EQ(StatusReads(), std::min<UINT64>(Each.ReadyAfterDelays + 1, ZR_EC_POLL_LIMIT));
    Fw().Bus().Detach(Device);
  }
}

TEST_F(EcRamAccessTest, OutputThatNeverDrainsTimesOut)
{
  SlowEc AlwaysFull(ZR_EC_STATUS_OBF, ZR_EC_STATUS_OBF, MAX_UINT64);
  Fw().Bus().Attach(AlwaysFull);
  EXPECT_EQ(EcSendCommand(ZR_EC_COMMAND_READ_RAM), EFI_TIMEOUT);
  EXPECT_TRUE(CommandWrites().empty());
  EXPECT_LE(StatusReads(), ZR_EC_POLL_LIMIT);
  Fw().Bus().Detach(AlwaysFull);
}

}  // namespace
