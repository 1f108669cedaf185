/** @file
  When a scheduled run falls due, the progress percentages and the source
  of a result's text.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <Protocol/RemoteDiagnostics.h>
#include "RunRules.h"

namespace {

using Diag::PeriodElapsed;

TEST(RunRules, EachPeriodFallsDueOneSecondAfterItsLength)
{
  constexpr UINT64 Last = 1600000000;
  struct Case {
    UINT8 Frequency;
    UINT64 Period;
  } Cases[] = {{0, 86400}, {1, 7 * 86400}, {2, 30 * 86400}};
  for (const Case &Entry : Cases) {
    EXPECT_FALSE(PeriodElapsed(Entry.Frequency, Last, Last + Entry.Period - 1)) << int(Entry.Frequency);
    EXPECT_TRUE(PeriodElapsed(Entry.Frequency, Last, Last + Entry.Period)) << int(Entry.Frequency);
    EXPECT_TRUE(PeriodElapsed(Entry.Frequency, Diag::kNeverRun, 0)) << int(Entry.Frequency);
    EXPECT_FALSE(PeriodElapsed(Entry.Frequency, Last, Last - 1000)) << "clock set back";
  }
  EXPECT_FALSE(PeriodElapsed(3, Diag::kNeverRun, Last));
  EXPECT_FALSE(PeriodElapsed(3, 0, Last));
}

TEST(RunRules, PercentagesStepWithinTheirQuarter)
{
  EXPECT_EQ(Diag::PhasePercent(25, 1000, 0), 25);
  EXPECT_EQ(Diag::PhasePercent(25, 1000, 40), 26);
  EXPECT_EQ(Diag::PhasePercent(25, 1000, 80), 27);
  EXPECT_EQ(Diag::PhasePercent(50, 0, 7), 50);
  EXPECT_EQ(Diag::PhasePercent(75, 10, 10), 100);
  EXPECT_EQ(Diag::PhasePercent(75, 10, 99), 100);
  EXPECT_EQ(Diag::PhasePercent(25, MAX_UINTN, MAX_UINTN / 2), 37);  // no overflow
}

TEST(RunRules, ResultTextsComeFromTheirFamily)
{
  using Diag::ResultSource;
  struct Case {
    UINT64 Status;
    ResultSource Source;
    EFI_STRING_ID Id;
  } Cases[] = {
    {0, ResultSource::Success, 0},
    {EFI_NOT_FOUND, ResultSource::Internal, 0},
    {ZR_DIAG_STATUS_CANCELLED, ResultSource::Table, 50},
    {ZR_DIAG_STATUS_BAD_DOWNLOAD_URL, ResultSource::Table, 53},
    {ZR_DIAG_STATUS_BAD_UPLOAD_URL, ResultSource::Table, 52},
    {ZR_DIAG_STATUS_NOT_TAR, ResultSource::Table, 48},
    {0xC300000000000001ULL, ResultSource::Table, 0},  // matches the mask, no entry
    {0xC00000000001010FULL, ResultSource::NetworkClient, 0},
    {EFI_WARN_UNKNOWN_GLYPH, ResultSource::Internal, 0},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(Diag::ClassifyResult(Entry.Status), Entry.Source) << std::hex << Entry.Status;
    EXPECT_EQ(Diag::ResultCodeStringId(Entry.Status), Entry.Id) << std::hex << Entry.Status;
  }
}

}  // namespace
