/** @file
  Sleep-entry rules: deep S3, wake on WLAN consumed at S5, the WWAN wake
  veto and the radio line.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "SleepEntryRules.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Kbc;

// Runs ApplySleepRules on hand-built inputs and compares the output bytes, without a driver load
// or stored variables. The fixture's arrays hold the variable contents, and Inputs() wraps them in
// views for one sleep type. A test then changes single bytes, seeds the outputs and applies the
// rules.
class SleepEntryRulesTest : public FirmwareTest {
protected:
  UINT8 PlatformSupport[7] = {0, 0, 1, 0, 0, 1, 0};
  UINT8 WirelessDevs[11] = {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1};
  UINT8 DevId[38] = {};
  UINT8 DeepS3[1] = {1};
  SleepInputs Inputs(UINT8 Type)
  {
    SleepInputs In = {};
    In.SleepType = Type;
    In.PlatformSupport = Zr::ByteView(PlatformSupport);
    In.WirelessDevs = Zr::ByteView(WirelessDevs);
    In.WirelessDevId = Zr::ByteView(DevId);
    In.DeepS3 = Zr::ByteView(DeepS3);
    In.WlanWakeRequested = TRUE;
    return In;
  }
};

TEST_F(SleepEntryRulesTest, Cases)
{
  struct Case {
    const char *What;
    UINT8 Type;
    BOOLEAN WakeAllowed;
    UINT8 DevId20;
    UINT8 DeepS3;
    BOOLEAN Pad3Radio;  // PlatformSupport byte 5 and both WirelessDevs bytes
    UINT8 Wa;
    BOOLEAN Wake;
    UINT8 DeepS3Value;
    UINT8 Pad3;
  } const Cases[] = {
    {"S3 wake on WLAN, WWAN wake, deep S3", SleepS3, TRUE, 0, 1, FALSE, 0x30, TRUE, 0xFF, 1},
    {"S3 with WWAN vetoed by the device id", SleepS3, TRUE, 2, 0, FALSE, 0x10, TRUE, 0, 1},
    {"S5: the wake permission is gone", SleepS4S5, FALSE, 0, 1, FALSE, 0x04, FALSE, 0xFF, 1},
    {"S3, radio line held low", SleepS3, FALSE, 0, 0, TRUE, 0x30, FALSE, 0, 0},
  };
  for (const Case &C : Cases) {
    // The views refer to the fixture's arrays, so the bytes changed below still reach the rules
    // through In.
    SleepInputs In = Inputs(C.Type);
    In.WakeAllowed = C.WakeAllowed;
    DevId[20] = C.DevId20;
    DeepS3[0] = C.DeepS3;
    // This is the only radio byte that varies; the WirelessDevs bytes keep their fixture values.
    // With 1 here Pad3 ends as 0, with 0 it ends as 1.
    PlatformSupport[5] = C.Pad3Radio ? 1 : 0;
    // Wb and Wd start with a bit set, so the zeros expected below prove that the rules clear bits
    // as well as set them.
    SleepOutputs Out = {0x00, 0x02, 0x04, 0x80};
    ApplySleepRules(In, Out);
    EXPECT_EQ(Out.Wa, C.Wa) << C.What;
    EXPECT_EQ(Out.Wake, C.Wake) << C.What;
    EXPECT_EQ(Out.DeepS3Value, C.DeepS3Value) << C.What;
    EXPECT_EQ(Out.Pad3, C.Pad3) << C.What;
    EXPECT_EQ(Out.Wb, 0) << C.What;
    EXPECT_EQ(Out.Wd, 0) << C.What << ": bit 7 follows the chipset flag";
  }
}

TEST_F(SleepEntryRulesTest, UnreadOrShortVariablesTakeTheUnsetBranch)
{
  SleepInputs In = {};
  In.SleepType = SleepS3;
  UINT8 ShortDevId[21] = {};
  ShortDevId[20] = 2;
  In.WirelessDevId = Zr::ByteView(ShortDevId);  // byte 37 missing: counts as 0
  // With all bits set beforehand, the results show exactly what is cleared: Wa loses 0x30 and
  // becomes 0xCF, Wb loses 0x02 and becomes 0xFD.
  SleepOutputs Out = {0xFF, 0xFF, 0xFF, 0xFF};
  ApplySleepRules(In, Out);
  EXPECT_EQ(Out.Wa, 0xCF) << "no WWAN and no WLAN wake";
  EXPECT_EQ(Out.Wb, 0xFD);
  EXPECT_EQ(Out.Wc, 0xFB);
  EXPECT_EQ(Out.Wd, 0x7F);
  EXPECT_EQ(Out.DeepS3Value, 0);
  EXPECT_FALSE(Out.SetPad18);
}

}  // namespace
