/** @file
  Remote diagnostics: module state and the operations its files share.
**/

#ifndef REMOTE_DIAG_RUNNER_H_
#define REMOTE_DIAG_RUNNER_H_

#include <Zr/Pool.h>

extern "C" {
#include <Uefi.h>
#include <Guid/ZrSetupVariables.h>
#include <Protocol/DialogService.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/RemoteDiagnostics.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace Diag {

constexpr UINT16 kQuestionDownloadUrl = 0x7007;
constexpr UINT16 kQuestionRunNow = 0x7008;
constexpr UINT16 kQuestionUploadUrl = 0x7009;
constexpr UINT16 kQuestionUploadUser = 0x700A;
constexpr UINT16 kQuestionUploadPassword = 0x700B;
constexpr UINT16 kQuestionLastResult = 0x700E;

constexpr UINTN kUrlChars = 256;  // every text field of the settings record
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

#define DIAG_SETTINGS_NAME u"ZrRemoteDiagnosticsSettings"_c16
#define DIAG_RESULT_NAME   u"ZrRemoteDiagnosticsLastExecutionData"_c16

/// TRUE during a run that this boot started by itself (run-once or schedule).
extern BOOLEAN gAutomaticMode;
/// Seconds that the run's boxes wait for a key; 0 is no timer.
extern UINT8 gMessageTimeout;
/// The module's own string package.
extern EFI_HII_HANDLE gStrings;
extern ZR_REMOTE_DIAGNOSTICS_PROTOCOL gRemoteDiagnostics;

//
// Settings and result records.
//

/// The settings record holds the upload password: every copy is wiped
/// before it is freed.
class SettingsCopy {
public:
  SettingsCopy() = default;
  SettingsCopy(const SettingsCopy &) = delete;
  SettingsCopy &operator=(const SettingsCopy &) = delete;
  ~SettingsCopy() { Reset(); }
  ZR_REMOTE_DIAGNOSTICS_SETTINGS *Get() const { return mRecord; }
  ZR_REMOTE_DIAGNOSTICS_SETTINGS *operator->() const { return mRecord; }
  explicit operator bool() const { return mRecord != nullptr; }
  VOID **Slot()
  {
    Reset();
    return reinterpret_cast<VOID **>(&mRecord);
  }
  VOID Reset();

private:
  ZR_REMOTE_DIAGNOSTICS_SETTINGS *mRecord = nullptr;
};

/// The variable whole; shorter than the record: EFI_BAD_BUFFER_SIZE.
EFI_STATUS ReadSettings(SettingsCopy &Settings);
EFI_STATUS WriteSettings(const ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings);
/// The form browser's copy, for the setup questions.
EFI_STATUS ReadBrowserSettings(SettingsCopy &Settings);
EFI_STATUS WriteBrowserSettings(const ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings);

EFI_STATUS ReadLastExecutionData(ZR_REMOTE_DIAGNOSTICS_RESULT **Record);
EFI_STATUS WriteLastExecutionData(ZR_REMOTE_DIAGNOSTICS_RESULT *Record);
EFI_STATUS IsDiagnosticsDue(BOOLEAN *Due);

//
// Dialogs and strings.
//

CHAR16 *GetDiagString(EFI_STRING_ID Id);
EFI_STATUS ShowDiagProgressBox(CHAR16 *Title, CHAR16 **Lines, UINT8 Percent);
EFI_STATUS ShowDiagButtonBox(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, UINT8 ButtonMask, UINT8 DefaultMask,
                             UINT8 Timeout, UINT64 *Selection);
EFI_STATUS ShowDiagTextInput(CHAR16 *Title, CHAR16 **Lines, CHAR16 *Out, UINT16 *OutSize);
BOOLEAN AskDiagYesNo(CHAR16 *Title, CHAR16 **Lines);

/// Characters that ShowDiagTextInput's Out holds (512 bytes).
constexpr UINTN kTextInputChars = 256;

//
// The run and its transport.
//

EFI_STATUS EFIAPI RunRemoteDiagnostics(ZR_QUESTION_CALLBACK_BLOCK *Block);
CHAR16 *FormatResultText(EFI_STATUS Status);

EFI_STATUS EFIAPI GetDiagnosticsVersion(ZR_REMOTE_DIAGNOSTICS_PROTOCOL *This, CHAR8 **Version);
EFI_STATUS EFIAPI ExecuteDiagnostics(ZR_REMOTE_DIAGNOSTICS_PROTOCOL *This, BOOLEAN UploadLogs,
                                     ZR_DIAG_PROGRESS UploadProgress, ZR_DIAG_PROGRESS ExtractProgress,
                                     ZR_DIAG_PROGRESS DownloadProgress);

/// The upload target with its credentials (a secret: the caller wipes it);
/// *Url stays NULL when a manual run has nothing to upload to.
EFI_STATUS BuildUploadUrl(ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings, CHAR8 **Url);
EFI_STATUS GetDownloadUrl(ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings, CHAR8 **Url, UINTN *Size);

/// The network client's progress, handed on to the run's callback.
VOID SetTransferProgress(ZR_DIAG_PROGRESS Progress);
EFI_STATUS EFIAPI ForwardTransferProgress(UINT64 Total, UINT64 Done);

EFI_STATUS UploadLogFiles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs, CHAR8 *UploadUrl, ZR_DIAG_PROGRESS Progress);
EFI_STATUS BuildLogBaseName(CHAR8 **BaseName, CHAR8 **Serial);

//
// Files of the RAM disk.
//

EFI_STATUS CreateParentDirectories(EFI_FILE_PROTOCOL *Root, const CHAR16 *Path);
/// A short read or a read error gives EFI_BAD_BUFFER_SIZE.
EFI_STATUS ReadWholeFile(EFI_FILE_PROTOCOL *Root, const CHAR16 *Path, VOID **Data, UINTN *Size);
EFI_STATUS UnpackTarToVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs, VOID *Data, UINTN Size, ZR_DIAG_PROGRESS Progress);

//
// Setup questions.
//

EFI_STATUS EFIAPI OnCustomDownloadUrl(ZR_QUESTION_CALLBACK_BLOCK *Block);
EFI_STATUS EFIAPI OnCustomUploadUrl(ZR_QUESTION_CALLBACK_BLOCK *Block);
EFI_STATUS EFIAPI OnUploadUserName(ZR_QUESTION_CALLBACK_BLOCK *Block);
EFI_STATUS EFIAPI OnUploadPassword(ZR_QUESTION_CALLBACK_BLOCK *Block);
EFI_STATUS EFIAPI OnLastResult(ZR_QUESTION_CALLBACK_BLOCK *Block);

}  // namespace Diag

#endif
