/** @file
  Internal interfaces of the setup forms driver.
**/

#ifndef CONFIG_FORMS_H_
#define CONFIG_FORMS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/HiiConfigAccess.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/SetupFormsetHandle.h>
}

/// One formset as the driver publishes it.
struct SetupFormsetPrivate {
  UINT64 Signature;
  EFI_HANDLE DriverHandle;
  EFI_HII_HANDLE HiiHandle;
  EFI_HII_CONFIG_ACCESS_PROTOCOL ConfigAccess;
  EFI_GUID FormsetGuid;
};

constexpr UINT64 SetupFormsetSignature = SIGNATURE_32('S', 'M', 'S', 'I');
constexpr UINTN SetupFormsetCount = 4;

/// The four records, allocated at entry; nullptr before that.
extern SetupFormsetPrivate *gSetupFormsets;

/// HII handle of the message package list (dialog texts), or nullptr.
extern EFI_HII_HANDLE gSetupMessageHiiHandle;

/// Set when a password was created, changed or cleared since the last commit.
extern BOOLEAN gPasswordChanged;

//
// Configuration header and hex text (pure; no firmware calls).
//
EFI_STATUS HexToBytes(UINT8 *Bytes, UINTN *ByteCount, CONST CHAR16 *Text, UINTN *DigitCount);
EFI_STATUS BytesToHex(CHAR16 *Text, UINTN *CharCount, CONST UINT8 *Bytes, UINTN Count);

/// Reads a variable of exactly the record's size; Attributes is optional.
template <typename T>
BOOLEAN ReadExactVariable(CONST CHAR16 *Name, CONST EFI_GUID *Vendor, T *Record, UINT32 *Attributes = nullptr)
{
  UINTN Size = sizeof(T);
  return !EFI_ERROR(gRT->GetVariable(MutableText(Name), const_cast<EFI_GUID *>(Vendor), Attributes, &Size, Record)) &&
         (Size == sizeof(T));
}

/// Length of a CHAR16 text of at most MaxLength characters; no read past it.
UINTN BoundedStrLen(CONST CHAR16 *Text, UINTN MaxLength);

/// Splits a request header; Name is a new pool string the caller frees.
EFI_STATUS ParseConfigHeader(CONST CHAR16 *Request, UINTN RequestLength, EFI_GUID *Guid, CHAR16 **Name);

//
// Configuration access and dispatch.
//
extern "C" EFI_STATUS EFIAPI SetupExtractConfig(CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, CONST EFI_STRING Request,
                                                EFI_STRING *Progress, EFI_STRING *Results);
extern "C" EFI_STATUS EFIAPI SetupRouteConfig(CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                              CONST EFI_STRING Configuration, EFI_STRING *Progress);
extern "C" EFI_STATUS EFIAPI SetupCallback(CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action,
                                           EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                           EFI_BROWSER_ACTION_REQUEST *ActionRequest);

/// TRUE for the one browser call that stands for a user's action on a question.
BOOLEAN IsUserActionCallback(EFI_BROWSER_ACTION Action, UINT8 Type);

/// Commits (1) or drops (0) the pending credential changes.
VOID SyncCredentialChanges(UINT8 Commit);

//
// Defaults (the platform's defaults service) and the IFR of the package lists.
//
constexpr UINTN ZR_SETTINGS_DEFAULTS_APPLY_FACTORY = 0;
constexpr UINTN ZR_SETTINGS_DEFAULTS_APPLY_CUSTOM = 1;
constexpr UINTN ZR_SETTINGS_DEFAULTS_SAVE_CUSTOM = 2;
constexpr UINTN ZR_SETTINGS_DEFAULTS_RESTORE_SECURITY = 3;

/// Calls one member of the defaults service with a fresh request.
EFI_STATUS CallSettingsDefaults(UINTN Member, VOID *Credential);

/// A pool copy of a package list's forms from its form-set opcode on.
EFI_STATUS GetFormsetIfr(EFI_HII_HANDLE Handle, UINTN *Size, VOID **Ifr);

/// EfiResetCold; does not return.
[[noreturn]] VOID ColdReset();

//
// Question handlers registered by the dispatch (each checks its block).
//
extern "C" EFI_STATUS EFIAPI OnSaveCustomDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnApplyCustomDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnApplyFactoryDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnRestoreSecurityDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnCreateAdminPassword(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnCreatePowerOnPassword(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnChangeAdminPassword(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnChangePowerOnPassword(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnEditAssetTag(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnEditMachineData(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnEditFeatureByte(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnEditBuildId(ZR_QUESTION_CALLBACK_BLOCK *Block);
extern "C" EFI_STATUS EFIAPI OnEditSmbiosUuid(ZR_QUESTION_CALLBACK_BLOCK *Block);

/// Lets the user edit Value (MaxLength characters with the NUL) in an input box.
EFI_STATUS EditTextSetting(CHAR16 *Value, UINT16 MaxLength, CONST CHAR16 *Prompt, BOOLEAN ClearHint);

/// A message box of message strings: title, LineCount line ids, one button.
EFI_STATUS ShowIdMessage(UINT16 TitleId, UINT16 ButtonId, UINTN LineCount, CONST UINT16 *LineIds);

//
// System-information items.
//
extern "C" EFI_STATUS EFIAPI LookupItemString(UINT32 ItemId, EFI_HII_HANDLE *HiiHandle, EFI_STRING_ID *StringId);

#endif
