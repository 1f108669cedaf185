/** @file
  The board's platform services around the setup forms: question
  registry, defaults service, credential service, prompt dialog, form
  save, information strings and the front page's boot option.
**/

#ifndef SETUP_PLATFORM_H_
#define SETUP_PLATFORM_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Protocol/CredentialQuery.h>
#include <Protocol/FormSave.h>
#include <Protocol/PromptDialog.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/SettingsDefaults.h>
#include <Protocol/SetupInfoString.h>
}

namespace SetupPlatform {

extern ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL gRegistry;
extern ZR_SETTINGS_DEFAULTS_PROTOCOL gDefaults;
extern ZR_CREDENTIAL_QUERY_PROTOCOL gCredentials;
extern ZR_PROMPT_DIALOG_PROTOCOL gPrompt;
extern ZR_FORM_SAVE_PROTOCOL gFormSave;
extern ZR_SETUP_INFO_STRING_PROTOCOL gInfoStrings;

/// Where the stand-in keeps what the real platform keeps in its own store.
constexpr EFI_GUID kCustomDefaultsGuid = {0x2F4C61E0, 0x5B7A, 0x4D1E, {0x9C, 0x3F, 0x61, 0xA8, 0x0D, 0x52, 0xE7, 0x14}};
constexpr EFI_GUID kCredentialStoreGuid = {
  0x8E0D3B52, 0x16C4, 0x4A9F, {0xB2, 0x7D, 0x45, 0xE9, 0x1C, 0x60, 0xA3, 0x8B}};

/// The varstores' variables that do not exist yet, with the forms' defaults.
VOID CreateMissingSettings();

/// TRUE when no administrator password is set, or Password matches it.
BOOLEAN AdminCredentialAccepts(CONST CHAR16 *Password);

/// Commits (TRUE) or drops the pending password changes.
VOID FinishPendingCredentials(BOOLEAN Commit);

/// The front page's boot option, its key, and BootNext when the scenario asks.
VOID RegisterFrontPageOption(EFI_HANDLE ImageHandle);

}  // namespace SetupPlatform

#endif
