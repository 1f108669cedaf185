/** @file
  String ids of the recovery agent's package. Every id is named here, so
  that the string tool keeps all of them and in their order; the checks
  hold the numbers that the dialogs and the status table rely on.
**/

#ifndef REIMAGE_AGENT_STRINGS_H_
#define REIMAGE_AGENT_STRINGS_H_

#include <Zr/Cxx.h>

namespace Recovery::Text {

constexpr EFI_STRING_ID kTavrin = STRING_TOKEN(STR_TAVRIN);
constexpr EFI_STRING_ID kNoOsFound = STRING_TOKEN(STR_NO_OS_FOUND);
constexpr EFI_STRING_ID kNoUefiOsFound = STRING_TOKEN(STR_NO_UEFI_OS_FOUND);
constexpr EFI_STRING_ID kLegacyPressEsc = STRING_TOKEN(STR_LEGACY_PRESS_ESC);
constexpr EFI_STRING_ID kWarningDestroy = STRING_TOKEN(STR_WARNING_DESTROY);
constexpr EFI_STRING_ID kWarningReinstall = STRING_TOKEN(STR_WARNING_REINSTALL);
constexpr EFI_STRING_ID kOneSpace = STRING_TOKEN(STR_ONE_SPACE);
constexpr EFI_STRING_ID kEnterCode = STRING_TOKEN(STR_ENTER_CODE);
constexpr EFI_STRING_ID kUnused10 = STRING_TOKEN(STR_UNUSED_10);
constexpr EFI_STRING_ID kUnused11 = STRING_TOKEN(STR_UNUSED_11);
constexpr EFI_STRING_ID kUnused12 = STRING_TOKEN(STR_UNUSED_12);
constexpr EFI_STRING_ID kUnused13 = STRING_TOKEN(STR_UNUSED_13);
constexpr EFI_STRING_ID kUnused14 = STRING_TOKEN(STR_UNUSED_14);
constexpr EFI_STRING_ID kContinue = STRING_TOKEN(STR_CONTINUE);
constexpr EFI_STRING_ID kUnused16 = STRING_TOKEN(STR_UNUSED_16);
constexpr EFI_STRING_ID kUnused17 = STRING_TOKEN(STR_UNUSED_17);
constexpr EFI_STRING_ID kEmpty = STRING_TOKEN(STR_EMPTY);
constexpr EFI_STRING_ID kNoDiskOption = STRING_TOKEN(STR_NO_DISK_OPTION);
constexpr EFI_STRING_ID kCheckBootDrive = STRING_TOKEN(STR_CHECK_BOOT_DRIVE);
constexpr EFI_STRING_ID kSearchLegacy = STRING_TOKEN(STR_SEARCH_LEGACY);
constexpr EFI_STRING_ID kRestart = STRING_TOKEN(STR_RESTART);
constexpr EFI_STRING_ID kMenuTitle = STRING_TOKEN(STR_MENU_TITLE);
constexpr EFI_STRING_ID kRestoreAsked = STRING_TOKEN(STR_RESTORE_ASKED);
constexpr EFI_STRING_ID kMakeSelection = STRING_TOKEN(STR_MAKE_SELECTION);
constexpr EFI_STRING_ID kRestoreNetwork = STRING_TOKEN(STR_RESTORE_NETWORK);
constexpr EFI_STRING_ID kRestoreLocal = STRING_TOKEN(STR_RESTORE_LOCAL);
constexpr EFI_STRING_ID kCancel = STRING_TOKEN(STR_CANCEL);
constexpr EFI_STRING_ID kFailedTitle = STRING_TOKEN(STR_FAILED_TITLE);
constexpr EFI_STRING_ID kManagedFailed = STRING_TOKEN(STR_MANAGED_FAILED);
constexpr EFI_STRING_ID kUnknownError = STRING_TOKEN(STR_UNKNOWN_ERROR);
constexpr EFI_STRING_ID kFailureDetail = STRING_TOKEN(STR_FAILURE_DETAIL);
constexpr EFI_STRING_ID kAutoRetry = STRING_TOKEN(STR_AUTO_RETRY);
constexpr EFI_STRING_ID kBlankLine = STRING_TOKEN(STR_BLANK_LINE);
constexpr EFI_STRING_ID kAttemptAgain = STRING_TOKEN(STR_ATTEMPT_AGAIN);
constexpr EFI_STRING_ID kCancelRecovery = STRING_TOKEN(STR_CANCEL_RECOVERY);
constexpr EFI_STRING_ID kDownloadRetry = STRING_TOKEN(STR_DOWNLOAD_RETRY);
constexpr EFI_STRING_ID kRetryNow = STRING_TOKEN(STR_RETRY_NOW);
constexpr EFI_STRING_ID kOkOrCancel = STRING_TOKEN(STR_OK_OR_CANCEL);
constexpr EFI_STRING_ID kProgressTitle = STRING_TOKEN(STR_PROGRESS_TITLE);
constexpr EFI_STRING_ID kHeadingNetwork = STRING_TOKEN(STR_HEADING_NETWORK);
constexpr EFI_STRING_ID kWaiting = STRING_TOKEN(STR_WAITING);
constexpr EFI_STRING_ID kVerbDownloading = STRING_TOKEN(STR_VERB_DOWNLOADING);
constexpr EFI_STRING_ID kSuccess = STRING_TOKEN(STR_SUCCESS);
constexpr EFI_STRING_ID kNbpOnly = STRING_TOKEN(STR_NBP_ONLY);
constexpr EFI_STRING_ID kCanceledByUser = STRING_TOKEN(STR_CANCELED_BY_USER);
constexpr EFI_STRING_ID kExecutionStatus = STRING_TOKEN(STR_EXECUTION_STATUS);
constexpr EFI_STRING_ID kInternalError = STRING_TOKEN(STR_INTERNAL_ERROR);
constexpr EFI_STRING_ID kUnknownCode = STRING_TOKEN(STR_UNKNOWN_CODE);
constexpr EFI_STRING_ID kUrlNotConfigured = STRING_TOKEN(STR_URL_NOT_CONFIGURED);
constexpr EFI_STRING_ID kConfigUrlNotConfigured = STRING_TOKEN(STR_CONFIG_URL_NOT_CONFIGURED);
constexpr EFI_STRING_ID kNoRamDisk = STRING_TOKEN(STR_NO_RAM_DISK);
constexpr EFI_STRING_ID kNoInstallFiles = STRING_TOKEN(STR_NO_INSTALL_FILES);
constexpr EFI_STRING_ID kNoBoot = STRING_TOKEN(STR_NO_BOOT);
constexpr EFI_STRING_ID kBadUrl = STRING_TOKEN(STR_BAD_URL);
constexpr EFI_STRING_ID kBadSignature = STRING_TOKEN(STR_BAD_SIGNATURE);
constexpr EFI_STRING_ID kBadHash = STRING_TOKEN(STR_BAD_HASH);
constexpr EFI_STRING_ID kSaveError = STRING_TOKEN(STR_SAVE_ERROR);
constexpr EFI_STRING_ID kReadError = STRING_TOKEN(STR_READ_ERROR);
constexpr EFI_STRING_ID kDownloadError = STRING_TOKEN(STR_DOWNLOAD_ERROR);
constexpr EFI_STRING_ID kBadSize = STRING_TOKEN(STR_BAD_SIZE);
constexpr EFI_STRING_ID kTransferTimeout = STRING_TOKEN(STR_TRANSFER_TIMEOUT);
constexpr EFI_STRING_ID kHeadingEmbedded = STRING_TOKEN(STR_HEADING_EMBEDDED);
constexpr EFI_STRING_ID kHeadingLocal = STRING_TOKEN(STR_HEADING_LOCAL);
constexpr EFI_STRING_ID kVerbCopying = STRING_TOKEN(STR_VERB_COPYING);
constexpr EFI_STRING_ID kCopyError = STRING_TOKEN(STR_COPY_ERROR);
constexpr EFI_STRING_ID kNoValidManifest = STRING_TOKEN(STR_NO_VALID_MANIFEST);
constexpr EFI_STRING_ID kLocalLaunchFailed = STRING_TOKEN(STR_LOCAL_LAUNCH_FAILED);
constexpr EFI_STRING_ID kNoSource = STRING_TOKEN(STR_NO_SOURCE);
constexpr EFI_STRING_ID kDownloadAttemptsUsed = STRING_TOKEN(STR_DOWNLOAD_ATTEMPTS_USED);

static_assert(kTavrin == 2, "STR_TAVRIN is string 2");
static_assert(kNoOsFound == 3, "STR_NO_OS_FOUND is string 3");
static_assert(kNoUefiOsFound == 4, "STR_NO_UEFI_OS_FOUND is string 4");
static_assert(kLegacyPressEsc == 5, "STR_LEGACY_PRESS_ESC is string 5");
static_assert(kWarningDestroy == 6, "STR_WARNING_DESTROY is string 6");
static_assert(kWarningReinstall == 7, "STR_WARNING_REINSTALL is string 7");
static_assert(kOneSpace == 8, "STR_ONE_SPACE is string 8");
static_assert(kEnterCode == 9, "STR_ENTER_CODE is string 9");
static_assert(kUnused10 == 10, "STR_UNUSED_10 is string 10");
static_assert(kUnused11 == 11, "STR_UNUSED_11 is string 11");
static_assert(kUnused12 == 12, "STR_UNUSED_12 is string 12");
static_assert(kUnused13 == 13, "STR_UNUSED_13 is string 13");
static_assert(kUnused14 == 14, "STR_UNUSED_14 is string 14");
static_assert(kContinue == 15, "STR_CONTINUE is string 15");
static_assert(kUnused16 == 16, "STR_UNUSED_16 is string 16");
static_assert(kUnused17 == 17, "STR_UNUSED_17 is string 17");
static_assert(kEmpty == 18, "STR_EMPTY is string 18");
static_assert(kNoDiskOption == 19, "STR_NO_DISK_OPTION is string 19");
static_assert(kCheckBootDrive == 20, "STR_CHECK_BOOT_DRIVE is string 20");
static_assert(kSearchLegacy == 21, "STR_SEARCH_LEGACY is string 21");
static_assert(kRestart == 22, "STR_RESTART is string 22");
static_assert(kMenuTitle == 23, "STR_MENU_TITLE is string 23");
static_assert(kRestoreAsked == 24, "STR_RESTORE_ASKED is string 24");
static_assert(kMakeSelection == 25, "STR_MAKE_SELECTION is string 25");
static_assert(kRestoreNetwork == 26, "STR_RESTORE_NETWORK is string 26");
static_assert(kRestoreLocal == 27, "STR_RESTORE_LOCAL is string 27");
static_assert(kCancel == 28, "STR_CANCEL is string 28");
static_assert(kFailedTitle == 29, "STR_FAILED_TITLE is string 29");
static_assert(kManagedFailed == 30, "STR_MANAGED_FAILED is string 30");
static_assert(kUnknownError == 31, "STR_UNKNOWN_ERROR is string 31");
static_assert(kFailureDetail == 32, "STR_FAILURE_DETAIL is string 32");
static_assert(kAutoRetry == 33, "STR_AUTO_RETRY is string 33");
static_assert(kBlankLine == 34, "STR_BLANK_LINE is string 34");
static_assert(kAttemptAgain == 35, "STR_ATTEMPT_AGAIN is string 35");
static_assert(kCancelRecovery == 36, "STR_CANCEL_RECOVERY is string 36");
static_assert(kDownloadRetry == 37, "STR_DOWNLOAD_RETRY is string 37");
static_assert(kRetryNow == 38, "STR_RETRY_NOW is string 38");
static_assert(kOkOrCancel == 39, "STR_OK_OR_CANCEL is string 39");
static_assert(kProgressTitle == 40, "STR_PROGRESS_TITLE is string 40");
static_assert(kHeadingNetwork == 41, "STR_HEADING_NETWORK is string 41");
static_assert(kWaiting == 42, "STR_WAITING is string 42");
static_assert(kVerbDownloading == 43, "STR_VERB_DOWNLOADING is string 43");
static_assert(kSuccess == 44, "STR_SUCCESS is string 44");
static_assert(kNbpOnly == 45, "STR_NBP_ONLY is string 45");
static_assert(kCanceledByUser == 46, "STR_CANCELED_BY_USER is string 46");
static_assert(kExecutionStatus == 47, "STR_EXECUTION_STATUS is string 47");
static_assert(kInternalError == 48, "STR_INTERNAL_ERROR is string 48");
static_assert(kUnknownCode == 49, "STR_UNKNOWN_CODE is string 49");
static_assert(kUrlNotConfigured == 50, "STR_URL_NOT_CONFIGURED is string 50");
static_assert(kConfigUrlNotConfigured == 51, "STR_CONFIG_URL_NOT_CONFIGURED is string 51");
static_assert(kNoRamDisk == 52, "STR_NO_RAM_DISK is string 52");
static_assert(kNoInstallFiles == 53, "STR_NO_INSTALL_FILES is string 53");
static_assert(kNoBoot == 54, "STR_NO_BOOT is string 54");
static_assert(kBadUrl == 55, "STR_BAD_URL is string 55");
static_assert(kBadSignature == 56, "STR_BAD_SIGNATURE is string 56");
static_assert(kBadHash == 57, "STR_BAD_HASH is string 57");
static_assert(kSaveError == 58, "STR_SAVE_ERROR is string 58");
static_assert(kReadError == 59, "STR_READ_ERROR is string 59");
static_assert(kDownloadError == 60, "STR_DOWNLOAD_ERROR is string 60");
static_assert(kBadSize == 61, "STR_BAD_SIZE is string 61");
static_assert(kTransferTimeout == 62, "STR_TRANSFER_TIMEOUT is string 62");
static_assert(kHeadingEmbedded == 63, "STR_HEADING_EMBEDDED is string 63");
static_assert(kHeadingLocal == 64, "STR_HEADING_LOCAL is string 64");
static_assert(kVerbCopying == 65, "STR_VERB_COPYING is string 65");
static_assert(kCopyError == 66, "STR_COPY_ERROR is string 66");
static_assert(kNoValidManifest == 67, "STR_NO_VALID_MANIFEST is string 67");
static_assert(kLocalLaunchFailed == 68, "STR_LOCAL_LAUNCH_FAILED is string 68");
static_assert(kNoSource == 69, "STR_NO_SOURCE is string 69");
static_assert(kDownloadAttemptsUsed == 70, "STR_DOWNLOAD_ATTEMPTS_USED is string 70");

}  // namespace Recovery::Text

#endif
