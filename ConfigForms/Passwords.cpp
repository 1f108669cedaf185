/** @file
  The administrator and power-on passwords: create and change dialogs on
  the platform's prompt dialog, the clear-password-jumper rule, the
  policy message, the administrator check before a security-defaults
  restore, and the commit or drop of pending changes.

  Entered texts live only in pool buffers that are wiped before they are
  freed; they never reach a variable or the log.
**/

#include "ConfigForms.h"
#include "MessageStrings.h"
#include "SetupSmmRequests.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/AudioAlert.h>
#include <Protocol/CredentialQuery.h>
#include <Protocol/PasswordChangeNotify.h>
#include <Protocol/PasswordEntryMode.h>
#include <Protocol/PromptDialog.h>
}

namespace {

constexpr UINT16 MaxPasswordLength = 32;
constexpr UINT8 CredentialMode = 1;
constexpr UINTN MaxPolicyLines = 10;

// Functions, not pointer constants: the _c16 cast is no constant expression,
// so such a pointer would need a constructor, which never runs here.
CONST CHAR16 *AdminName()
{
  return u"AdminPW"_c16;
}
CONST CHAR16 *PowerOnName()
{
  return u"PowerOnPW"_c16;
}
CONST CHAR16 *LocalUserName()
{
  return u"QorvLocalUser1"_c16;
}

/// An entered text: wiped over its whole length, then freed.
class EnteredText {
public:
  EnteredText() = default;
  EnteredText(const EnteredText &) = delete;
  EnteredText &operator=(const EnteredText &) = delete;
  ~EnteredText() { Wipe(); }

  VOID Wipe()
  {
    if (mText != nullptr) {
      ZeroMem(mText, static_cast<UINTN>(mLength) * sizeof(CHAR16));
      FreePool(mText);
    }
    mText = nullptr;
    mLength = 0;
  }
  CHAR16 **TextSlot() { return &mText; }
  UINT16 *LengthSlot() { return &mLength; }
  CHAR16 *Text() const { return mText; }
  UINT16 Length() const { return mLength; }
  BOOLEAN Present() const { return (mText != nullptr) && (mLength != 0); }
  BOOLEAN Equals(const EnteredText &Other) const
  {
    return (mLength == Other.mLength) && (CompareMem(mText, Other.mText, mLength * sizeof(CHAR16)) == 0);
  }

private:
  CHAR16 *mText = nullptr;
  UINT16 mLength = 0;
};

template <typename T>
EFI_STATUS Locate(EFI_GUID *Guid, T **Interface)
{
  return gBS->LocateProtocol(Guid, nullptr, reinterpret_cast<VOID **>(Interface));
}

struct CredentialState {
  EFI_STATUS Status;
  UINT64 State;
  UINT64 Handle;
};

CredentialState Query(ZR_CREDENTIAL_QUERY_PROTOCOL *Credentials, CONST CHAR16 *Name)
{
  ZR_CREDENTIAL_RECORD Record;
  ZeroMem(&Record, sizeof(Record));
  UINTN Size = sizeof(Record);
  UINT64 State = 0;
  CHAR16 Scope[] = {0};
  EFI_STATUS Status = Credentials->QueryCredential(MutableText(Name), Scope, &Size, &Record, &State);
  return {Status, State, Record.Handle};
}

VOID ShowOneLine(UINT16 TitleId, UINT16 LineId)
{
  ShowIdMessage(TitleId, MsgOk, 1, &LineId);
}

VOID NotifyChanged(CONST CHAR16 *Name, UINT8 Set)
{
  gPasswordChanged = TRUE;
  ZR_PASSWORD_CHANGE_NOTIFY_PROTOCOL *Notify = nullptr;
  if (!EFI_ERROR(Locate(&gZrPasswordChangeNotifyProtocolGuid, &Notify))) {
    Notify->NotifyPasswordChanged(MutableText(Name), Set);
  }
}

EFI_STATUS AskText(ZR_PROMPT_DIALOG_PROTOCOL *Prompt, EFI_STRING Title, UINT16 LineId, EnteredText &Text)
{
  Zr::PoolPtr<CHAR16> Line(GetHiiStringWithFallback(gSetupMessageHiiHandle, LineId));
  CHAR16 Empty[] = {0};
  CHAR16 *Lines[] = {Line ? Line.Get() : Empty};
  Text.Wipe();
  return Prompt->PromptForText(Title != nullptr ? Title : Empty, 1, Lines, 1, MaxPasswordLength, Text.LengthSlot(),
                               Text.TextSlot());
}

VOID ShowPasswordPolicy(ZR_PROMPT_DIALOG_PROTOCOL *Prompt)
{
  ZR_SECURITY_OPTIONS Options;
  if ((gSetupMessageHiiHandle == nullptr) ||
      !ReadExactVariable(u"ZR_SecurityOptions"_c16, &gZrSetupVariableGuid, &Options)) {
    return;
  }
  CHAR16 *Lines[MaxPolicyLines] = {};
  UINTN Count = 0;
  auto Add = [&](UINT16 Id) { AppendHiiString(Lines, &Count, Id, gSetupMessageHiiHandle); };
  Add(MsgPolicyError);
  Add(MsgPolicyCriteria);
  Zr::PoolPtr<CHAR16> MinLength(GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgPolicyMinLength));
  if (MinLength && (Count < MaxPolicyLines)) {
    constexpr UINTN LineSize = 128 * sizeof(CHAR16);
    Lines[Count] = static_cast<CHAR16 *>(AllocateZeroPool(LineSize));
    if (Lines[Count] != nullptr) {
      UnicodeSPrint(Lines[Count++], LineSize, u"%s : %d characters"_c16, MinLength.Get(), Options.MinimumLength);
    }
  }
  if (Options.SymbolRequired) {
    Add(MsgPolicySymbol);
  }
  if (Options.NumberRequired) {
    Add(MsgPolicyNumber);
  }
  if (Options.UpperCaseRequired) {
    Add(MsgPolicyUpper);
  }
  if (Options.LowerCaseRequired) {
    Add(MsgPolicyLower);
  }
  if (!Options.SpacesAllowed) {
    Add(MsgPolicyNoSpaces);
  }
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgPasswordPolicies));
  Zr::PoolPtr<CHAR16> Ok(GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgOk));
  CHAR16 Empty[] = {0};
  CHAR16 *Buttons[] = {Ok ? Ok.Get() : Empty};
  Prompt->ShowMessage(Title ? Title.Get() : Empty, static_cast<UINT8>(Count), Lines, 1, Buttons, 0, 0);
  for (UINTN Index = 0; Index < Count; Index++) {
    FreeAndNull(reinterpret_cast<VOID **>(&Lines[Index]));
  }
}

EFI_STATUS CheckPasswordJumper()
{
  ZR_SECURITY_OPTIONS Options;
  BOOLEAN Read = HiiGetBrowserData(&gZrSetupVariableGuid, u"ZR_SecurityOptions"_c16, sizeof(Options),
                                   reinterpret_cast<UINT8 *>(&Options));
  UINT8 Query[2] = {SetupQueryPasswordJumperRemoved, 0};
  SendSetupSmmQuery(Query);
  if ((Query[1] != 0) && Read && (Options.JumperBlocksCreate == 1)) {
    CONST UINT16 Lines[] = {MsgJumperRemoved, MsgReplaceJumper, MsgEmptyLine};
    ShowIdMessage(MsgJumperError, MsgConfirm, ARRAY_SIZE(Lines), Lines);
    return EFI_INVALID_PARAMETER;
  }
  return Read ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS LocateServices(ZR_CREDENTIAL_QUERY_PROTOCOL **Credentials, ZR_PROMPT_DIALOG_PROTOCOL **Prompt)
{
  EFI_STATUS Status = Locate(&gZrCredentialQueryProtocolGuid, Credentials);
  if (!EFI_ERROR(Status)) {
    Status = Locate(&gZrPromptDialogProtocolGuid, Prompt);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = (*Credentials)->CheckCredentialWritable();
  return ((Status == EFI_SUCCESS) || (Status == EFI_ALREADY_STARTED)) ? EFI_SUCCESS : EFI_WRITE_PROTECTED;
}

EFI_STATUS EnterLocalUserMode()
{
  ZR_PASSWORD_ENTRY_MODE_PROTOCOL *Mode = nullptr;
  EFI_STATUS Status = Locate(&gZrPasswordEntryModeProtocolGuid, &Mode);
  return EFI_ERROR(Status) ? Status : Mode->SetPasswordEntryMode(1);
}

EFI_STATUS CreatePasswordDialog(CONST CHAR16 *Name)
{
  ZR_CREDENTIAL_QUERY_PROTOCOL *Credentials = nullptr;
  ZR_PROMPT_DIALOG_PROTOCOL *Prompt = nullptr;
  EFI_STATUS Status = LocateServices(&Credentials, &Prompt);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  BOOLEAN Admin = (StrCmp(Name, AdminName()) == 0);
  UINT16 TitleId = Admin ? MsgAdminPassword : MsgPowerOnPassword;
  UINT16 LineId = Admin ? MsgEnterAdminPassword : MsgEnterPowerOnPassword;
  CredentialState Existing = Query(Credentials, Name);
  if ((Existing.Status != EFI_NOT_FOUND) || (Existing.State != 0)) {
    return EFI_ALREADY_STARTED;
  }
  CredentialState LocalUser = Query(Credentials, LocalUserName());
  if (!EFI_ERROR(LocalUser.Status) && (LocalUser.State == 1)) {
    Status = EnterLocalUserMode();
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(gSetupMessageHiiHandle, TitleId));
  EnteredText First, Second;
  Status = AskText(Prompt, Title.Get(), LineId, First);
  if (!EFI_ERROR(Status)) {
    Status = AskText(Prompt, Title.Get(), MsgReenterPassword, Second);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!First.Present() || !Second.Present()) {
    ShowOneLine(TitleId, MsgPasswordEmpty);
  } else if (!First.Equals(Second)) {
    ShowOneLine(TitleId, MsgPasswordsDiffer);
  } else {
    UINT32 Value = 0xFFFFFFFF;
    Status = Credentials->SetCredential(MutableText(Name), First.Text(), &Value);
    if (Status == EFI_SECURITY_VIOLATION) {
      ShowPasswordPolicy(Prompt);
    } else if (Status == EFI_SUCCESS) {
      NotifyChanged(Name, 1);
    }
  }
  return Status;
}

EFI_STATUS ChangePasswordDialog(CONST CHAR16 *Name)
{
  ZR_CREDENTIAL_QUERY_PROTOCOL *Credentials = nullptr;
  ZR_PROMPT_DIALOG_PROTOCOL *Prompt = nullptr;
  EFI_STATUS Status = LocateServices(&Credentials, &Prompt);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  BOOLEAN Admin = (StrCmp(Name, AdminName()) == 0);
  UINT16 TitleId = Admin ? MsgChangeAdminPassword : MsgChangePowerOnPassword;
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(gSetupMessageHiiHandle, TitleId));
  EnteredText Old, New, Confirm;
  CredentialState Target = {EFI_NOT_FOUND, 0, 0};
  CredentialState LocalUser = Query(Credentials, LocalUserName());
  BOOLEAN LocalUserMode = Admin && !EFI_ERROR(LocalUser.Status) && (LocalUser.State == 1);
  if (LocalUserMode) {
    ZR_PASSWORD_ENTRY_MODE_PROTOCOL *Mode = nullptr;
    Status = Locate(&gZrPasswordEntryModeProtocolGuid, &Mode);
    if (!EFI_ERROR(Status)) {
      Target = Query(Credentials, AdminName());
      Status = Target.Status;
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (Target.State != 1) {
      ShowOneLine(TitleId, MsgInvalidPassword);
      return EFI_ACCESS_DENIED;
    }
    Status = Mode->SetPasswordEntryMode(1);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  } else {
    Status = AskText(Prompt, Title.Get(), MsgOldPassword, Old);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Target = Query(Credentials, Name);
    if ((Target.State != 1) || !Old.Present() ||
        !Credentials->VerifyCredential(Target.Handle, CredentialMode, 0, Old.Text(), Old.Length() * sizeof(CHAR16))) {
      ShowOneLine(TitleId, MsgInvalidPassword);
      return EFI_ACCESS_DENIED;
    }
  }
  Status = AskText(Prompt, Title.Get(), MsgNewPassword, New);
  if (!EFI_ERROR(Status)) {
    Status = AskText(Prompt, Title.Get(), MsgReenterPassword, Confirm);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!New.Present()) {
    if (Confirm.Present()) {
      ShowOneLine(TitleId, MsgPasswordsDiffer);
      return EFI_INVALID_PARAMETER;
    }
    if (!Credentials->ClearCredential(Target.Handle)) {
      return EFI_DEVICE_ERROR;
    }
    NotifyChanged(Name, 0);
    return EFI_SUCCESS;
  }
  if (!New.Equals(Confirm)) {
    ShowOneLine(TitleId, MsgPasswordsDiffer);
    return EFI_INVALID_PARAMETER;
  }
  Status =
    Credentials->ChangeCredential(Target.Handle, CredentialMode, LocalUserMode ? New.Text() : Old.Text(), New.Text());
  if (Status == EFI_SECURITY_VIOLATION) {
    ShowPasswordPolicy(Prompt);
  } else if (Status == EFI_ACCESS_DENIED) {
    ShowOneLine(TitleId, MsgInvalidPassword);
  } else if (!EFI_ERROR(Status)) {
    // Any other failure changed nothing: no flag, no notice.
    NotifyChanged(Name, 1);
  }
  return Status;
}

BOOLEAN AudioFeedbackWanted()
{
  static constinit INT8 Wanted = -1;  // read once
  if (Wanted < 0) {
    ZR_AUDIO_ALERT Alert;
    Wanted = (ReadExactVariable(u"ZR_AudioAlert"_c16, &gZrSetupVariableGuid, &Alert) && (Alert.Enabled != 0) &&
              (Alert.PasswordFeedback != 0))
               ? 1
               : 0;
  }
  return Wanted == 1;
}

/// The tone after an administrator password was checked.
VOID SoundCheckResult(BOOLEAN Match)
{
  ZR_AUDIO_ALERT_PROTOCOL *Audio = nullptr;
  if (AudioFeedbackWanted() && !EFI_ERROR(Locate(&gZrAudioAlertProtocolGuid, &Audio))) {
    if (Match) {
      Audio->PlayConfirmAlert();
    } else {
      Audio->PlayAlert(Audio);
    }
  }
}

BOOLEAN SmcInProgress()
{
  UINT8 Value = 0;
  return ReadExactVariable(u"SmcInProgress"_c16, &gZrSetupVariableGuid, &Value) && (Value != 0);
}

/// TRUE: go on. Asks only when an administrator password is set; a failed
/// query, or a set password without a prompt dialog, refuses.
BOOLEAN PromptAdminCredential(EnteredText &Text)
{
  if (SmcInProgress()) {
    return TRUE;
  }
  ZR_CREDENTIAL_QUERY_PROTOCOL *Credentials = nullptr;
  if (EFI_ERROR(Locate(&gZrCredentialQueryProtocolGuid, &Credentials))) {
    return TRUE;  // no credential service: no password can be set
  }
  CredentialState LocalUser = Query(Credentials, LocalUserName());
  if (!EFI_ERROR(LocalUser.Status)) {
    EFI_STATUS Status = EnterLocalUserMode();
    if (EFI_ERROR(Status) && (Status != EFI_ABORTED)) {
      ShowOneLine(MsgAdminCredentials, MsgInvalidCredentials);
    }
    return !EFI_ERROR(Status);
  }
  CredentialState Admin = Query(Credentials, AdminName());
  if ((Admin.Status == EFI_NOT_FOUND) && (Admin.State == 0)) {
    return TRUE;
  }
  ZR_PROMPT_DIALOG_PROTOCOL *Prompt = nullptr;
  if (EFI_ERROR(Admin.Status) || (Admin.State != 1) || EFI_ERROR(Locate(&gZrPromptDialogProtocolGuid, &Prompt))) {
    return FALSE;
  }
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgAdminPassword));
  EFI_STATUS Status = AskText(Prompt, Title.Get(), MsgEnterAdminPassword, Text);
  if (Status == EFI_ABORTED) {
    return FALSE;
  }
  BOOLEAN Match = FALSE;
  if (!EFI_ERROR(Status)) {
    Match = Text.Present() &&
            Credentials->VerifyCredential(Admin.Handle, CredentialMode, 0, Text.Text(), Text.Length() * sizeof(CHAR16));
    SoundCheckResult(Match);
  }
  if (!Match) {
    ShowOneLine(MsgAdminCredentials, MsgInvalidCredentials);
  }
  return Match;
}

BOOLEAN ConfirmRestoreSecurityDefaults()
{
  EnteredText Text;
  if (!PromptAdminCredential(Text)) {
    return FALSE;
  }
  SyncCredentialChanges(0);
  return CallSettingsDefaults(ZR_SETTINGS_DEFAULTS_RESTORE_SECURITY, Text.Text()) == EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI OnCreateAdminPassword(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x2027)) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_ERROR(CheckPasswordJumper()) ? EFI_INVALID_PARAMETER : CreatePasswordDialog(AdminName());
}

extern "C" EFI_STATUS EFIAPI OnCreatePowerOnPassword(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x2028)) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_ERROR(CheckPasswordJumper()) ? EFI_INVALID_PARAMETER : CreatePasswordDialog(PowerOnName());
}

extern "C" EFI_STATUS EFIAPI OnChangeAdminPassword(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x2015)) {
    return EFI_INVALID_PARAMETER;
  }
  return ChangePasswordDialog(AdminName());
}

extern "C" EFI_STATUS EFIAPI OnChangePowerOnPassword(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x2014)) {
    return EFI_INVALID_PARAMETER;
  }
  return ChangePasswordDialog(PowerOnName());
}

extern "C" EFI_STATUS EFIAPI OnRestoreSecurityDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || ((Block->QuestionId != 0x201C) && (Block->QuestionId != 0x201D))) {
    return EFI_INVALID_PARAMETER;
  }
  if (ConfirmRestoreSecurityDefaults()) {
    ColdReset();
  }
  return EFI_SUCCESS;
}
