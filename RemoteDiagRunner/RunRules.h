/** @file
  Pure rules of the remote diagnostics: when a scheduled run falls due, the
  progress percentages, and which text a run's result gets.
**/

#ifndef REMOTE_DIAG_RUN_RULES_H_
#define REMOTE_DIAG_RUN_RULES_H_

#include <Zr/Cxx.h>

namespace Diag {

/// Frequency values of the settings record.
enum Frequency : UINT8 { kDaily = 0, kWeekly = 1, kMonthly = 2 };

/// Never run, in the result record's Time.
constexpr UINT64 kNeverRun = MAX_UINT64;

/// More than the period has passed from LastRun to Now (seconds since
/// 1970). A clock set back gives a negative time: not due. kNeverRun is
/// due for every known frequency; unknown frequencies never fall due.
BOOLEAN PeriodElapsed(UINT8 Frequency, UINT64 LastRun, UINT64 Now);

/// Base + Done * 25 / Total; Base when Total is 0. Done beyond Total
/// counts as Total.
UINT8 PhasePercent(UINT8 Base, UINTN Total, UINTN Done);

/// Where a run's result text comes from.
enum class ResultSource { Success, Table, NetworkClient, Internal };

ResultSource ClassifyResult(EFI_STATUS Status);

/// The string id of a remote-diagnostics code, 0 for none.
EFI_STRING_ID ResultCodeStringId(EFI_STATUS Status);

}  // namespace Diag

#endif
