/** @file
  String ids of the remote diagnostics' package. Every id is named here, so
  that the string tool keeps all of them and in their order; the checks
  hold the numbers that the dialogs and the result table rely on.
**/

#ifndef REMOTE_DIAG_STRINGS_H_
#define REMOTE_DIAG_STRINGS_H_

#include <Zr/Cxx.h>

namespace Diag::Text {

constexpr EFI_STRING_ID kEmpty = STRING_TOKEN(STR_EMPTY);
constexpr EFI_STRING_ID kPressEsc = STRING_TOKEN(STR_PRESS_ESC);
constexpr EFI_STRING_ID kCurrentUser = STRING_TOKEN(STR_CURRENT_USER);
constexpr EFI_STRING_ID kNoUser = STRING_TOKEN(STR_NO_USER);
constexpr EFI_STRING_ID kTypeUser = STRING_TOKEN(STR_TYPE_USER);
constexpr EFI_STRING_ID kClearUserTitle = STRING_TOKEN(STR_CLEAR_USER_TITLE);
constexpr EFI_STRING_ID kClearUserAsk = STRING_TOKEN(STR_CLEAR_USER_ASK);
constexpr EFI_STRING_ID kPasswordTitle = STRING_TOKEN(STR_PASSWORD_TITLE);
constexpr EFI_STRING_ID kNoPassword = STRING_TOKEN(STR_NO_PASSWORD);
constexpr EFI_STRING_ID kHasPassword = STRING_TOKEN(STR_HAS_PASSWORD);
constexpr EFI_STRING_ID kEnterPassword = STRING_TOKEN(STR_ENTER_PASSWORD);
constexpr EFI_STRING_ID kClearPasswordTitle = STRING_TOKEN(STR_CLEAR_PASSWORD_TITLE);
constexpr EFI_STRING_ID kClearPasswordAsk = STRING_TOKEN(STR_CLEAR_PASSWORD_ASK);
constexpr EFI_STRING_ID kUploadUrlTitle = STRING_TOKEN(STR_UPLOAD_URL_TITLE);
constexpr EFI_STRING_ID kDownloadUrlTitle = STRING_TOKEN(STR_DOWNLOAD_URL_TITLE);
constexpr EFI_STRING_ID kUserTitle = STRING_TOKEN(STR_USER_TITLE);
constexpr EFI_STRING_ID kCurrentUploadUrl = STRING_TOKEN(STR_CURRENT_UPLOAD_URL);
constexpr EFI_STRING_ID kNoUploadUrl = STRING_TOKEN(STR_NO_UPLOAD_URL);
constexpr EFI_STRING_ID kTypeUploadUrl = STRING_TOKEN(STR_TYPE_UPLOAD_URL);
constexpr EFI_STRING_ID kCurrentDownloadUrl = STRING_TOKEN(STR_CURRENT_DOWNLOAD_URL);
constexpr EFI_STRING_ID kNoDownloadUrl = STRING_TOKEN(STR_NO_DOWNLOAD_URL);
constexpr EFI_STRING_ID kTypeDownloadUrl = STRING_TOKEN(STR_TYPE_DOWNLOAD_URL);
constexpr EFI_STRING_ID kRunTitle = STRING_TOKEN(STR_RUN_TITLE);
constexpr EFI_STRING_ID kWait0 = STRING_TOKEN(STR_WAIT_0);
constexpr EFI_STRING_ID kWait1 = STRING_TOKEN(STR_WAIT_1);
constexpr EFI_STRING_ID kWait2 = STRING_TOKEN(STR_WAIT_2);
constexpr EFI_STRING_ID kWait3 = STRING_TOKEN(STR_WAIT_3);
constexpr EFI_STRING_ID kStepNetwork = STRING_TOKEN(STR_STEP_NETWORK);
constexpr EFI_STRING_ID kStepDownload = STRING_TOKEN(STR_STEP_DOWNLOAD);
constexpr EFI_STRING_ID kStepExtract = STRING_TOKEN(STR_STEP_EXTRACT);
constexpr EFI_STRING_ID kStepUpload = STRING_TOKEN(STR_STEP_UPLOAD);
constexpr EFI_STRING_ID kExecutedOn = STRING_TOKEN(STR_EXECUTED_ON);
constexpr EFI_STRING_ID kLastStatus = STRING_TOKEN(STR_LAST_STATUS);
constexpr EFI_STRING_ID kResultTitle = STRING_TOKEN(STR_RESULT_TITLE);
constexpr EFI_STRING_ID kCheckLogs = STRING_TOKEN(STR_CHECK_LOGS);
constexpr EFI_STRING_ID kNeverRun = STRING_TOKEN(STR_NEVER_RUN);
constexpr EFI_STRING_ID kCodeNotEfiApp = STRING_TOKEN(STR_CODE_NOT_EFI_APP);
constexpr EFI_STRING_ID kCodeNotSigned = STRING_TOKEN(STR_CODE_NOT_SIGNED);
constexpr EFI_STRING_ID kCodeBadSignature = STRING_TOKEN(STR_CODE_BAD_SIGNATURE);
constexpr EFI_STRING_ID kCodeNoTestConfig = STRING_TOKEN(STR_CODE_NO_TEST_CONFIG);
constexpr EFI_STRING_ID kCodeNoLogs = STRING_TOKEN(STR_CODE_NO_LOGS);
constexpr EFI_STRING_ID kCodeNoMailAddress = STRING_TOKEN(STR_CODE_NO_MAIL_ADDRESS);
constexpr EFI_STRING_ID kInternalError = STRING_TOKEN(STR_INTERNAL_ERROR);
constexpr EFI_STRING_ID kSuccess = STRING_TOKEN(STR_SUCCESS);
constexpr EFI_STRING_ID kStartingSoon = STRING_TOKEN(STR_STARTING_SOON);
constexpr EFI_STRING_ID kCancelOrContinue = STRING_TOKEN(STR_CANCEL_OR_CONTINUE);
constexpr EFI_STRING_ID kCodeNotTar = STRING_TOKEN(STR_CODE_NOT_TAR);
constexpr EFI_STRING_ID kCodeNoFtpLogin = STRING_TOKEN(STR_CODE_NO_FTP_LOGIN);
constexpr EFI_STRING_ID kCodeCancelled = STRING_TOKEN(STR_CODE_CANCELLED);
constexpr EFI_STRING_ID kNoInformation = STRING_TOKEN(STR_NO_INFORMATION);
constexpr EFI_STRING_ID kCodeBadUploadUrl = STRING_TOKEN(STR_CODE_BAD_UPLOAD_URL);
constexpr EFI_STRING_ID kCodeBadDownloadUrl = STRING_TOKEN(STR_CODE_BAD_DOWNLOAD_URL);

static_assert(kEmpty == 2, "STR_EMPTY is string 2");
static_assert(kPressEsc == 3, "STR_PRESS_ESC is string 3");
static_assert(kCurrentUser == 4, "STR_CURRENT_USER is string 4");
static_assert(kNoUser == 5, "STR_NO_USER is string 5");
static_assert(kTypeUser == 6, "STR_TYPE_USER is string 6");
static_assert(kClearUserTitle == 7, "STR_CLEAR_USER_TITLE is string 7");
static_assert(kClearUserAsk == 8, "STR_CLEAR_USER_ASK is string 8");
static_assert(kPasswordTitle == 9, "STR_PASSWORD_TITLE is string 9");
static_assert(kNoPassword == 10, "STR_NO_PASSWORD is string 10");
static_assert(kHasPassword == 11, "STR_HAS_PASSWORD is string 11");
static_assert(kEnterPassword == 12, "STR_ENTER_PASSWORD is string 12");
static_assert(kClearPasswordTitle == 13, "STR_CLEAR_PASSWORD_TITLE is string 13");
static_assert(kClearPasswordAsk == 14, "STR_CLEAR_PASSWORD_ASK is string 14");
static_assert(kUploadUrlTitle == 15, "STR_UPLOAD_URL_TITLE is string 15");
static_assert(kDownloadUrlTitle == 16, "STR_DOWNLOAD_URL_TITLE is string 16");
static_assert(kUserTitle == 17, "STR_USER_TITLE is string 17");
static_assert(kCurrentUploadUrl == 18, "STR_CURRENT_UPLOAD_URL is string 18");
static_assert(kNoUploadUrl == 19, "STR_NO_UPLOAD_URL is string 19");
static_assert(kTypeUploadUrl == 20, "STR_TYPE_UPLOAD_URL is string 20");
static_assert(kCurrentDownloadUrl == 21, "STR_CURRENT_DOWNLOAD_URL is string 21");
static_assert(kNoDownloadUrl == 22, "STR_NO_DOWNLOAD_URL is string 22");
static_assert(kTypeDownloadUrl == 23, "STR_TYPE_DOWNLOAD_URL is string 23");
static_assert(kRunTitle == 24, "STR_RUN_TITLE is string 24");
static_assert(kWait0 == 25, "STR_WAIT_0 is string 25");
static_assert(kWait1 == 26, "STR_WAIT_1 is string 26");
static_assert(kWait2 == 27, "STR_WAIT_2 is string 27");
static_assert(kWait3 == 28, "STR_WAIT_3 is string 28");
static_assert(kStepNetwork == 29, "STR_STEP_NETWORK is string 29");
static_assert(kStepDownload == 30, "STR_STEP_DOWNLOAD is string 30");
static_assert(kStepExtract == 31, "STR_STEP_EXTRACT is string 31");
static_assert(kStepUpload == 32, "STR_STEP_UPLOAD is string 32");
static_assert(kExecutedOn == 33, "STR_EXECUTED_ON is string 33");
static_assert(kLastStatus == 34, "STR_LAST_STATUS is string 34");
static_assert(kResultTitle == 35, "STR_RESULT_TITLE is string 35");
static_assert(kCheckLogs == 36, "STR_CHECK_LOGS is string 36");
static_assert(kNeverRun == 37, "STR_NEVER_RUN is string 37");
static_assert(kCodeNotEfiApp == 38, "STR_CODE_NOT_EFI_APP is string 38");
static_assert(kCodeNotSigned == 39, "STR_CODE_NOT_SIGNED is string 39");
static_assert(kCodeBadSignature == 40, "STR_CODE_BAD_SIGNATURE is string 40");
static_assert(kCodeNoTestConfig == 41, "STR_CODE_NO_TEST_CONFIG is string 41");
static_assert(kCodeNoLogs == 42, "STR_CODE_NO_LOGS is string 42");
static_assert(kCodeNoMailAddress == 43, "STR_CODE_NO_MAIL_ADDRESS is string 43");
static_assert(kInternalError == 44, "STR_INTERNAL_ERROR is string 44");
static_assert(kSuccess == 45, "STR_SUCCESS is string 45");
static_assert(kStartingSoon == 46, "STR_STARTING_SOON is string 46");
static_assert(kCancelOrContinue == 47, "STR_CANCEL_OR_CONTINUE is string 47");
static_assert(kCodeNotTar == 48, "STR_CODE_NOT_TAR is string 48");
static_assert(kCodeNoFtpLogin == 49, "STR_CODE_NO_FTP_LOGIN is string 49");
static_assert(kCodeCancelled == 50, "STR_CODE_CANCELLED is string 50");
static_assert(kNoInformation == 51, "STR_NO_INFORMATION is string 51");
static_assert(kCodeBadUploadUrl == 52, "STR_CODE_BAD_UPLOAD_URL is string 52");
static_assert(kCodeBadDownloadUrl == 53, "STR_CODE_BAD_DOWNLOAD_URL is string 53");

}  // namespace Diag::Text

#endif
