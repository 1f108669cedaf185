/** @file
  Waiting for the EC's readiness register, and the NULL guard of the RAM read.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::Space;

class EcReadinessTest : public FirmwareTest {
protected:
  UINT8 &Register(UINT8 Address) { return Fw().Bus().Board()->Ec.Ram[Address]; }

  /// Read transactions so far: each starts with one command byte.
  UINTN ReadyReads() { return Fw().Bus().Board()->Ec.CommandWrites; }
};

/// Turns the EC's readiness register to ready once virtual time passes At;
/// it only watches, the EC model answers.
class ReadyAt : public Zr::Host::BusDevice {
public:
  explicit ReadyAt(UINT64 At) : mAt(At) {}
  BOOLEAN Read(Space, UINT64, UINT32, UINT64 *) override
  {
    auto &Current = Zr::Host::Firmware::Current();
    if (Current.NowNs() >= mAt) {
      Current.Bus().Board()->Ec.Ram[ZR_EC_READY_REGISTER] = ZR_EC_READY;
    }
    return FALSE;
  }
  BOOLEAN Write(Space, UINT64, UINT32, UINT64) override { return FALSE; }

private:
  UINT64 mAt;
};

TEST_F(EcReadinessTest, BusyForTwoSecondsThenReady)
{
  Register(ZR_EC_READY_REGISTER) = 1;
  UINT64 Start = Fw().NowNs();
  ReadyAt Watch(Start + 2000000000ull);
  Fw().Bus().Attach(Watch);
  EXPECT_EQ(EcWaitReady(), EFI_SUCCESS);
  Fw().Bus().Detach(Watch);
  EXPECT_EQ(ReadyReads(), 21u);
  EXPECT_LT(Fw().NowNs() - Start, 2200000000ull);
}

TEST_F(EcReadinessTest, BusyForeverTimesOutAfterAHundredReads)
{
  Register(ZR_EC_READY_REGISTER) = 1;
  EXPECT_EQ(EcWaitReady(), EFI_TIMEOUT);
  EXPECT_EQ(ReadyReads(), 100u);
}

TEST_F(EcReadinessTest, FailedEcAnswersAtOnce)
{
  Register(ZR_EC_READY_REGISTER) = ZR_EC_READY_FAILED;
  UINT64 Start = Fw().NowNs();
  EXPECT_EQ(EcWaitReady(), EFI_DEVICE_ERROR);
  EXPECT_EQ(ReadyReads(), 1u);
  EXPECT_LT(Fw().NowNs() - Start, 1000000ull) << "no retry delay";
}

TEST_F(EcReadinessTest, SilentEcGivesTheReadStatus)
{
  Fw().Bus().Board()->Ec.FaultOutputNeverReady = 1;
  EXPECT_EQ(EcWaitReady(), EFI_TIMEOUT);
  EXPECT_EQ(ReadyReads(), 100u) << "failed reads retry at once";
}

TEST_F(EcReadinessTest, NullValueIsRefusedBeforeAnyPortAccess)
{
  Fw().Bus().ClearLog();
  EXPECT_EQ(EcReadRamByte(0x50, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Fw().Bus().Log().empty());
}

}  // namespace
