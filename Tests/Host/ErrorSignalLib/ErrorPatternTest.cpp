/** @file
  The beep pattern and the LED code of the error signal, in virtual time.
**/

#include "SpeakerDevice.h"

extern "C" {
#include <Library/ErrorSignalLib.h>
#include <Library/PcdLib.h>
}

namespace {

using Zr::Host::FirmwareTest;
using ZrTest::SpeakerDevice;
using ZrTest::Tone;

constexpr UINT64 kMs = 1000000;
constexpr UINT16 kLongDivisor = 2712;   // A, 440 Hz
constexpr UINT16 kShortDivisor = 1140;  // C two octaves up, about 1047 Hz

class ErrorPatternTest : public FirmwareTest {
protected:
  ErrorPatternTest() { Fw().Bus().Attach(mSpeaker); }
  ~ErrorPatternTest() override { Fw().Bus().Detach(mSpeaker); }

  UINT8 &LedCode() { return Fw().Bus().Board()->Ec.Ram[ZR_EC_ERROR_CODE_REGISTER]; }

  /// The tones a pattern must play from Start: per cycle Major long, a
  /// pause, Minor short, the cycle's end.
  static std::vector<Tone> Expected(UINT64 Start, UINT32 Major, UINT32 Minor, UINT8 Led)
  {
    std::vector<Tone> Tones;
    UINT64 At = Start;
    for (UINT32 Cycle = 0; Cycle < 5; Cycle++) {
      for (UINT32 Long = 0; Long < Major; Long++, At += 1200 * kMs) {
        Tones.push_back({At, At + 600 * kMs, kLongDivisor, Led});
      }
      At += 400 * kMs;
      for (UINT32 Short = 0; Short < Minor; Short++, At += 400 * kMs) {
        Tones.push_back({At, At + 200 * kMs, kShortDivisor, Led});
      }
      At += 2000 * kMs;
    }
    return Tones;
  }

  VOID ExpectTones(const std::vector<Tone> &Want)
  {
    ASSERT_EQ(mSpeaker.Tones.size(), Want.size());
    for (UINTN Index = 0; Index < Want.size(); Index++) {
      SCOPED_TRACE(testing::Message() << "tone " << Index);
      const Tone &Got = mSpeaker.Tones[Index];
      EXPECT_NEAR(static_cast<double>(Got.StartNs), static_cast<double>(Want[Index].StartNs), 1e6);
      EXPECT_NEAR(static_cast<double>(Got.StopNs), static_cast<double>(Want[Index].StopNs), 1e6);
      EXPECT_EQ(Got.Divisor, Want[Index].Divisor);
      EXPECT_EQ(Got.LedCode, Want[Index].LedCode);
    }
  }

  SpeakerDevice mSpeaker;
};

TEST_F(ErrorPatternTest, ThreeThreePlaysFiveCyclesIn36Seconds)
{
  LedCode() = 0x55;
  UINT64 Start = Fw().NowNs();
  PlayErrorPattern(3, 3);
  EXPECT_NEAR(static_cast<double>(Fw().NowNs() - Start), 36000.0 * kMs, 1e6);
  ExpectTones(Expected(Start, 3, 3, 0x33));
  EXPECT_EQ(LedCode(), ZR_EC_ERROR_CODE_DONE);
}

TEST_F(ErrorPatternTest, CodeTakesTheLowNibbleOfEachCount)
{
  UINT64 Start = Fw().NowNs();
  PlayErrorPattern(17, 18);
  ExpectTones(Expected(Start, 17, 18, 0x12));
  EXPECT_NEAR(static_cast<double>(Fw().NowNs() - Start), 5 * (17 * 1200.0 + 400 + 18 * 400 + 2000) * kMs, 1e6);
}

TEST_F(ErrorPatternTest, SilentSpeakerKeepsTheTiming)
{
  _gZrHostPcd_PcdBeepEnable = FALSE;
  Fw().Bus().ClearLog();
  UINT64 Start = Fw().NowNs();
  PlayErrorPattern(3, 3);
  EXPECT_NEAR(static_cast<double>(Fw().NowNs() - Start), 36000.0 * kMs, 1e6);
  EXPECT_FALSE(mSpeaker.Touched) << "no PIT or speaker gate access";
  EXPECT_EQ(LedCode(), ZR_EC_ERROR_CODE_DONE);
}

TEST_F(ErrorPatternTest, ZeroesClearOrDoNothing)
{
  struct Case {
    UINT32 Major, Minor;
    UINT8 LedAfter;
  };
  for (const Case &C : {Case{0, 0, 0x00}, Case{2, 0, 0x77}, Case{0, 5, 0x77}}) {
    SCOPED_TRACE(testing::Message() << C.Major << "," << C.Minor);
    LedCode() = 0x77;
    UINT64 Start = Fw().NowNs();
    PlayErrorPattern(C.Major, C.Minor);
    EXPECT_EQ(LedCode(), C.LedAfter);
    EXPECT_LT(Fw().NowNs() - Start, kMs);
    EXPECT_TRUE(mSpeaker.Tones.empty());
  }
}

TEST_F(ErrorPatternTest, DeafEcLosesTheCodeNotTheBeeps)
{
  Fw().Bus().Board()->Ec.FaultInputStuckFull = 1;
  LedCode() = 0x44;
  PlayErrorPattern(1, 2);
  ASSERT_FALSE(mSpeaker.Tones.empty());
  // The EC write gives up after its own time-out; the pattern follows unchanged.
  ExpectTones(Expected(mSpeaker.Tones.front().StartNs, 1, 2, 0x44));
  EXPECT_EQ(LedCode(), 0x44);
}

TEST_F(ErrorPatternTest, NoteDivisorsFollowTheOctave)
{
  EXPECT_EQ(NoteDivisor(5, 1), 2712);
  EXPECT_EQ(NoteDivisor(0, 3), 1140);
  EXPECT_EQ(NoteDivisor(0, 0), 9122) << "octave 0 doubles the divisor";
  EXPECT_EQ(NoteDivisor(8 + 7, 1), 2280) << "the note wraps at eight";
}

}  // namespace
