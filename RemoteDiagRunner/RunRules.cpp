/** @file
  Pure rules of the remote diagnostics.
**/

extern "C" {
#include <Protocol/NetworkClient.h>
#include <Protocol/RemoteDiagnostics.h>
}
#include "RemoteDiagStrings.h"
#include "RunRules.h"

namespace Diag {
namespace {

constexpr INT64 kDaySeconds = 86400;

struct CodeText {
  UINT64 Code;
  EFI_STRING_ID Id;
};

constexpr CodeText kCodeTexts[] = {
  {ZR_DIAG_STATUS_NOT_EFI_APP, Text::kCodeNotEfiApp},
  {ZR_DIAG_STATUS_NOT_SIGNED, Text::kCodeNotSigned},
  {ZR_DIAG_STATUS_BAD_SIGNATURE, Text::kCodeBadSignature},
  {ZR_DIAG_STATUS_NO_TEST_CONFIG, Text::kCodeNoTestConfig},
  {ZR_DIAG_STATUS_NO_LOGS, Text::kCodeNoLogs},
  {ZR_DIAG_STATUS_NO_MAIL_ADDRESS, Text::kCodeNoMailAddress},
  {ZR_DIAG_STATUS_NOT_TAR, Text::kCodeNotTar},
  {ZR_DIAG_STATUS_NO_FTP_LOGIN, Text::kCodeNoFtpLogin},
  {ZR_DIAG_STATUS_CANCELLED, Text::kCodeCancelled},
  {ZR_DIAG_STATUS_BAD_DOWNLOAD_URL, Text::kCodeBadDownloadUrl},
  {ZR_DIAG_STATUS_BAD_UPLOAD_URL, Text::kCodeBadUploadUrl},
};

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
  if ((Code & ZR_NET_STATUS_PREFIX) == ZR_NET_STATUS_PREFIX) {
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
