/** @file
  The manufacturing log written from the clock: BCD time into the ring, and
  a clock that never ends its update does not hold the boot.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>

#include "PostError.h"

extern "C" {
#include <Guid/ZrFactoryVariables.h>
}

namespace PostError {

/// The log's item texts are not what these tests look at.
EFI_STATUS LookupErrorMessage(UINT32, CONST CHAR8 *, CHAR16 **, CHAR16 **, CHAR16 **)
{
  return EFI_NOT_FOUND;
}

}  // namespace PostError

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::Space;

/// The RTC's index and data ports with a fixed BCD time; UpdatePolls reads
/// of status register A report an update in progress (~0: for ever).
class ClockDevice : public Zr::Host::BusDevice {
public:
  UINT32 UpdatePolls = 0;
  UINT32 StatusReads = 0;

  BOOLEAN Read(Space Kind, UINT64 Address, UINT32, UINT64 *Value) override
  {
    if ((Kind != Space::Io) || ((Address != 0x70) && (Address != 0x71))) {
      return FALSE;
    }
    if (Address == 0x70) {
      *Value = mIndex;
      return TRUE;
    }
    switch (mIndex) {
    case 0x0A: *Value = (StatusReads++ < UpdatePolls) ? 0x80 : 0x26; break;
    case 0x00: *Value = 0x59; break;  // 59 s
    case 0x02: *Value = 0x45; break;  // 45 min
    case 0x04: *Value = 0x23; break;  // 23 h
    case 0x07: *Value = 0x31; break;  // day 31
    case 0x08: *Value = 0x12; break;  // December
    case 0x09: *Value = 0x26; break;  // 2026
    default: *Value = 0; break;
    }
    return TRUE;
  }

  BOOLEAN Write(Space Kind, UINT64 Address, UINT32, UINT64 Value) override
  {
    if ((Kind != Space::Io) || ((Address != 0x70) && (Address != 0x71))) {
      return FALSE;
    }
    if (Address == 0x70) {
      mIndex = static_cast<UINT8>(Value & 0x7F);
    }
    return TRUE;
  }

private:
  UINT8 mIndex = 0;
};

class ManufacturingLogTest : public FirmwareTest {
protected:
  ManufacturingLogTest() { Fw().Bus().Attach(mClock); }
  ~ManufacturingLogTest() override { Fw().Bus().Detach(mClock); }

  ZR_MFG_ERROR_LOG StoredLog()
  {
    ZR_MFG_ERROR_LOG Log = {};
    auto Stored = Fw().Variable(u"ZrMfgErrorData", gZrFactoryConfigGuid);
    EXPECT_TRUE(Stored.has_value());
    if (Stored && (Stored->Data.size() == sizeof(Log))) {
      std::memcpy(&Log, Stored->Data.data(), sizeof(Log));
    }
    return Log;
  }

  ClockDevice mClock;
};

TEST_F(ManufacturingLogTest, EntriesCarryTheClockTimeAsPlainNumbers)
{
  mClock.UpdatePolls = 3;  // an update under way when the log is written
  const UINT32 Codes[ZR_MFG_ERROR_LOG_ENTRIES] = {0xF0848000, 0xF0858002};
  ASSERT_EQ(PostError::PublishManufacturingLog(Codes), EFI_SUCCESS);
  ZR_MFG_ERROR_LOG Log = StoredLog();
  EXPECT_EQ(Log.Count, 2u);
  EXPECT_EQ(Log.Next, 2u);
  for (UINTN Index = 0; Index < 2; Index++) {
    const ZR_MFG_ERROR_LOG_ENTRY &Entry = Log.Entry[Index];
    EXPECT_EQ(Entry.Code, Codes[Index]);
    EXPECT_EQ(Entry.Year, 2026);
    EXPECT_EQ(Entry.Month, 12);
    EXPECT_EQ(Entry.Day, 31);
    EXPECT_EQ(Entry.Hour, 23);
    EXPECT_EQ(Entry.Minute, 45);
  }
}

TEST_F(ManufacturingLogTest, ClockStuckInAnUpdateDoesNotHoldTheBoot)
{
  mClock.UpdatePolls = ~0u;
  UINT64 Start = Fw().NowNs();
  const UINT32 Codes[ZR_MFG_ERROR_LOG_ENTRIES] = {0xF0848000};
  ASSERT_EQ(PostError::PublishManufacturingLog(Codes), EFI_SUCCESS);
  // Six registers, each waited for a bounded time.
  EXPECT_LT(Fw().NowNs() - Start, 1000000000ull);
  EXPECT_EQ(StoredLog().Entry[0].Code, 0xF0848000u) << "the code is logged with what the clock says";
}

}  // namespace
