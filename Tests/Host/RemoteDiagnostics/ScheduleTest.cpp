/** @file
  Whether this boot runs the diagnostics by itself: the run-once flag and
  the schedule against the real-time clock, and unreadable variables.
**/

#include "DiagFixture.h"

namespace {

using DiagTest::DiagnosticsTest;

TEST_F(DiagnosticsTest, RunOnceIsTakenAndClearedInTheStoredVariable)
{
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Record = Settings(u"ftp://h/logs");
  Record.RunAtNextBoot = 1;
  Record.Scheduled = 1;
  StoreSettings(Record);
  BOOLEAN Due = FALSE;
  EXPECT_EQ(Diag::IsDiagnosticsDue(&Due), EFI_SUCCESS);
  EXPECT_TRUE(Due);
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Stored = StoredSettings();
  EXPECT_EQ(Stored.RunAtNextBoot, 0);
  EXPECT_EQ(Stored.Scheduled, 1) << "the rest of the record is kept";
  EXPECT_EQ(Fw().Variable(u"ZrRemoteDiagnosticsSettings", gZrSetupVariableGuid)->Attributes, Diag::kNvBsRt);

  // Next boot: the flag is gone, the schedule (no result yet) decides nothing.
  EXPECT_EQ(Diag::IsDiagnosticsDue(&Due), EFI_NOT_FOUND);
  EXPECT_FALSE(Due);
}

TEST_F(DiagnosticsTest, TheScheduleFallsDueByTheClock)
{
  struct Case {
    UINT8 Frequency;
    INT64 Ago;  ///< seconds before now of the last run; INT64 min: never run
    BOOLEAN Due;
  } Cases[] = {
    {0, 86399, FALSE},  {0, 86400, TRUE},     {1, 604799, FALSE},    {1, 604800, TRUE}, {2, 2591999, FALSE},
    {2, 2592000, TRUE}, {0, INT64_MIN, TRUE}, {3, INT64_MIN, FALSE}, {0, -3600, FALSE},
  };
  for (const Case &Entry : Cases) {
    ZR_REMOTE_DIAGNOSTICS_SETTINGS Record = Settings();
    Record.Scheduled = 1;
    Record.Frequency = Entry.Frequency;
    StoreSettings(Record);
    StoreResult(0, (Entry.Ago == INT64_MIN) ? MAX_UINT64 : NowSeconds() - Entry.Ago);
    BOOLEAN Due = !Entry.Due;
    EXPECT_EQ(Diag::IsDiagnosticsDue(&Due), EFI_SUCCESS);
    EXPECT_EQ(Due, Entry.Due) << int(Entry.Frequency) << " " << Entry.Ago;
  }
}

TEST_F(DiagnosticsTest, ShortVariablesAreUnreadable)
{
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Record = Settings();
  Record.RunAtNextBoot = 1;
  StoreSettings(Record, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, RunAtNextBoot));
  BOOLEAN Due = TRUE;
  EXPECT_EQ(Diag::IsDiagnosticsDue(&Due), EFI_BAD_BUFFER_SIZE);
  EXPECT_FALSE(Due);

  // A short result record: no scheduled run, and nothing read beyond it.
  Record.RunAtNextBoot = 0;
  Record.Scheduled = 1;
  StoreSettings(Record);
  StoreResult(0, MAX_UINT64, u"", OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Text));
  EXPECT_EQ(Diag::IsDiagnosticsDue(&Due), EFI_BAD_BUFFER_SIZE);
  EXPECT_FALSE(Due);
  ZR_REMOTE_DIAGNOSTICS_RESULT *Result = nullptr;
  EXPECT_EQ(Diag::ReadLastExecutionData(&Result), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Result, nullptr);
  EXPECT_EQ(Diag::ReadLastExecutionData(nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(DiagnosticsTest, VersionIsFixed)
{
  CHAR8 *Version = nullptr;
  ASSERT_EQ(Diag::GetDiagnosticsVersion(&Diag::gRemoteDiagnostics, &Version), EFI_SUCCESS);
  EXPECT_STREQ(Version, "7-5-858");
  FreePool(Version);
}

}  // namespace
