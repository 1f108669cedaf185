/** @file
  Pure rules of the remote diagnostics.
**/

#include <Protocol/RemoteDiagnostics.h>
#include "RunRules.h"

namespace Diag {
namespace {

constexpr INT64 kDaySeconds = 86400;

struct CodeText {
  UINT64 Code;
  EFI_STRING_ID Id;
};

// String ids of the package (RemoteDiagStrings.h holds the same numbers).
constexpr CodeText kCodeTexts[] = {
  {ZR_DIAG_STATUS_NOT_EFI_APP, 38},      {ZR_DIAG_STATUS_NOT_SIGNED, 39},     {ZR_DIAG_STATUS_BAD_SIGNATURE, 40},
  {ZR_DIAG_STATUS_NO_TEST_CONFIG, 41},   {ZR_DIAG_STATUS_NO_LOGS, 42},        {ZR_DIAG_STATUS_NO_MAIL_ADDRESS, 43},
  {ZR_DIAG_STATUS_NOT_TAR, 48},          {ZR_DIAG_STATUS_NO_FTP_LOGIN, 49},   {ZR_DIAG_STATUS_CANCELLED, 50},
  {ZR_DIAG_STATUS_BAD_DOWNLOAD_URL, 53}, {ZR_DIAG_STATUS_BAD_UPLOAD_URL, 52},
};

constexpr UINT64 kNetworkFamily = 0xC000000000010000ULL;
constexpr UINT64 kPlainErrorLimit = 0xBFFFFFFFFFFFFFFFULL;

}  // namespace

BOOLEAN PeriodElapsed(UINT8 Frequency, UINT64 LastRun, UINT64 Now)
{
  INT64 Days = 0;
  switch (Frequency) {
  case kDaily: Days = 1; break;
  case kWeekly: Days = 7; break;
  case kMonthly: Days = 30; break;
  default: return FALSE;
  }
  if (LastRun == kNeverRun) {
    return TRUE;
  }
  INT64 Elapsed = static_cast<INT64>(Now - LastRun);
  return Elapsed > Days * kDaySeconds - 1;
}

UINT8 PhasePercent(UINT8 Base, UINTN Total, UINTN Done)
{
  if (Total == 0) {
    return Base;
  }
  if (Done > Total) {
    Done = Total;
  }
  // Sizes too large for Done * 25 are scaled down together first.
  while (Total > MAX_UINTN / 25) {
    Total >>= 1;
    Done >>= 1;
  }
  return static_cast<UINT8>(Base + Done * 25 / Total);
}

ResultSource ClassifyResult(EFI_STATUS Status)
{
  const UINT64 Code = Status;
  if (Code == 0) {
    return ResultSource::Success;
  }
  if (EFI_ERROR(Status) && (Code <= kPlainErrorLimit)) {
    return ResultSource::Internal;
  }
  if ((Code & ZR_DIAG_STATUS_FAMILY) == ZR_DIAG_STATUS_FAMILY) {
    return ResultSource::Table;
  }
  if ((Code & kNetworkFamily) == kNetworkFamily) {
    return ResultSource::NetworkClient;
  }
  return ResultSource::Internal;
}

EFI_STRING_ID ResultCodeStringId(EFI_STATUS Status)
{
  for (const CodeText &Entry : kCodeTexts) {
    if (Entry.Code == Status) {
      return Entry.Id;
    }
  }
  return 0;
}

}  // namespace Diag
