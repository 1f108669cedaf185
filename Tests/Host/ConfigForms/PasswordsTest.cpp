/** @file
  The password dialogs' answers to the credential service: a change that
  the service fails is no change, and the administrator check before a
  security-defaults restore goes on without asking only when there is no
  administrator password.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "ConfigForms.h"
#include "SetupHandlerSupport.h"

extern "C" {
#include <Guid/ZrSetupFormsets.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/AudioAlert.h>
#include <Protocol/CredentialQuery.h>
#include <Protocol/PasswordEntryMode.h>
#include <Protocol/PasswordChangeNotify.h>
#include <Protocol/PromptDialog.h>
#include <Protocol/SettingsDefaults.h>
}

// The entry point's globals (the entry is not part of this test).
constinit SetupFormsetPrivate *gSetupFormsets = nullptr;
constinit EFI_HII_HANDLE gSetupMessageHiiHandle = nullptr;
constinit BOOLEAN gPasswordChanged = FALSE;
constinit EFI_HANDLE gConfigFormsImageHandle = nullptr;

namespace {

using Zr::Host::FirmwareTest;

/// The credential service: AdminPW set or not, and scripted answers.
struct FakeCredentials {
  static inline EFI_STATUS AdminQuery = EFI_SUCCESS;
  static inline UINT64 AdminState = 1;
  static inline EFI_STATUS ChangeAnswer = EFI_SUCCESS;
  static inline UINTN Changes = 0;
  static inline BOOLEAN LocalUserSet = FALSE;

  static EFI_STATUS EFIAPI Query(CHAR16 *Name, CHAR16 *, UINTN *, ZR_CREDENTIAL_RECORD *Record, UINT64 *State)
  {
    if (LocalUserSet && (std::u16string(reinterpret_cast<char16_t *>(Name)) == u"QorvLocalUser1")) {
      *State = 1;
      return EFI_SUCCESS;
    }
    if (std::u16string(reinterpret_cast<char16_t *>(Name)) != u"AdminPW") {
      *State = 0;
      return EFI_NOT_FOUND;
    }
    Record->Handle = 0x5A;
    *State = AdminState;
    return AdminQuery;
  }
  static BOOLEAN EFIAPI Verify(UINT64 Handle, UINT8, UINT64, CHAR16 *Password, UINTN)
  {
    return (Handle == 0x5A) && (std::u16string(reinterpret_cast<char16_t *>(Password)) == u"old");
  }
  static EFI_STATUS EFIAPI Change(UINT64, UINT8, CHAR16 *, CHAR16 *)
  {
    Changes++;
    return ChangeAnswer;
  }
  static EFI_STATUS EFIAPI Writable() { return EFI_SUCCESS; }
  static VOID EFIAPI Finish(UINT8) {}

  ZR_CREDENTIAL_QUERY_PROTOCOL Protocol = {nullptr, Change, nullptr, Verify, {}, Query, {}, Writable, Finish};
};

/// The prompt dialog: answers the queued texts in turn.
struct FakePrompt {
  static inline std::vector<std::u16string> Answers;
  static inline EFI_STATUS Answer = EFI_SUCCESS;
  static inline UINTN Prompts = 0;

  static EFI_STATUS EFIAPI PromptForText(CHAR16 *, UINT8, CHAR16 **, UINT8, UINT16, UINT16 *Length, CHAR16 **Text)
  {
    Prompts++;
    if (EFI_ERROR(Answer) || Answers.empty()) {
      return EFI_ERROR(Answer) ? Answer : EFI_ABORTED;
    }
    std::u16string Typed = Answers.front();
    Answers.erase(Answers.begin());
    *Length = static_cast<UINT16>(Typed.size());
    *Text = Typed.empty() ? nullptr
                          : static_cast<CHAR16 *>(AllocateCopyPool((Typed.size() + 1) * sizeof(CHAR16), Typed.c_str()));
    if (!Typed.empty() && (*Text == nullptr)) {
      *Length = 0;
      return EFI_OUT_OF_RESOURCES;
    }
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI ShowMessage(CHAR16 *, UINT8, CHAR16 **, UINT8, CHAR16 **, UINT16, UINT64)
  {
    return EFI_SUCCESS;
  }
  ZR_PROMPT_DIALOG_PROTOCOL Protocol = {PromptForText, ShowMessage};
};

struct FakeNotify {
  static inline UINTN Calls = 0;
  static VOID EFIAPI Notify(CHAR16 *, UINT8) { Calls++; }
  ZR_PASSWORD_CHANGE_NOTIFY_PROTOCOL Protocol = {Notify};
};

/// The platform's tones: which one sounded.
struct FakeAudio {
  static inline UINTN Alerts = 0;
  static inline UINTN Confirms = 0;
  static EFI_STATUS EFIAPI Alert(ZR_AUDIO_ALERT_PROTOCOL *)
  {
    Alerts++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Confirm()
  {
    Confirms++;
    return EFI_SUCCESS;
  }
  ZR_AUDIO_ALERT_PROTOCOL Protocol = {Alert, Confirm};
};

/// The enhanced authentication mode: its scripted answer.
struct FakeEntryMode {
  static inline EFI_STATUS Answer = EFI_SUCCESS;
  static EFI_STATUS EFIAPI Set(UINT8) { return Answer; }
  ZR_PASSWORD_ENTRY_MODE_PROTOCOL Protocol = {{}, Set};
};

struct FakeDefaults {
  static inline UINTN Restores = 0;
  static EFI_STATUS EFIAPI Restore(ZR_DEFAULTS_REQUEST *)
  {
    Restores++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Other(ZR_DEFAULTS_REQUEST *) { return EFI_SUCCESS; }
  ZR_SETTINGS_DEFAULTS_PROTOCOL Protocol = {Other, Other, Other, Restore};
};

class PasswordsTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    FakeCredentials::AdminQuery = EFI_SUCCESS;
    FakeCredentials::AdminState = 1;
    FakeCredentials::ChangeAnswer = EFI_SUCCESS;
    FakeCredentials::Changes = 0;
    FakeCredentials::LocalUserSet = FALSE;
    FakePrompt::Answers.clear();
    FakePrompt::Answer = EFI_SUCCESS;
    FakePrompt::Prompts = 0;
    FakeNotify::Calls = 0;
    FakeDefaults::Restores = 0;
    Fw().Install(gZrCredentialQueryProtocolGuid, &Credentials.Protocol);
    Fw().Install(gZrPasswordChangeNotifyProtocolGuid, &Notify.Protocol);
    Fw().Install(gZrSettingsDefaultsProtocolGuid, &Defaults.Protocol);
    Fw().Platform().InstallDialogService();
    gSetupMessageHiiHandle = AddEveryMessageText(Fw());
  }
  /// Runs the restore question; TRUE when it ended in the reset.
  BOOLEAN RestoreResets()
  {
    ZR_QUESTION_CALLBACK_BLOCK Question = QuestionBlock(0x201C);
    try {
      EXPECT_EQ(OnRestoreSecurityDefaults(&Question), EFI_SUCCESS);
    } catch (const Zr::Host::ResetRequested &) {
      return TRUE;
    }
    return FALSE;
  }

  FakeCredentials Credentials;
  FakePrompt Prompt;
  FakeNotify Notify;
  FakeDefaults Defaults;
};

TEST_F(PasswordsTest, AChangeTheServiceFailsIsNoChange)
{
  Fw().Install(gZrPromptDialogProtocolGuid, &Prompt.Protocol);
  struct Case {
    EFI_STATUS Answer;
    BOOLEAN Changed;
  } Cases[] = {
    {EFI_SUCCESS, TRUE},
    {EFI_DEVICE_ERROR, FALSE},
    {EFI_OUT_OF_RESOURCES, FALSE},
    {EFI_ACCESS_DENIED, FALSE},
  };
  for (const Case &Each : Cases) {
    gPasswordChanged = FALSE;
    FakeNotify::Calls = 0;
    FakeCredentials::ChangeAnswer = Each.Answer;
    FakePrompt::Answers = {u"old", u"new-one", u"new-one"};
    ZR_QUESTION_CALLBACK_BLOCK Question = QuestionBlock(0x2015);
    OnChangeAdminPassword(&Question);
    EXPECT_EQ(gPasswordChanged, Each.Changed) << Each.Answer;
    EXPECT_EQ(FakeNotify::Calls, Each.Changed ? 1u : 0u) << Each.Answer;
  }
  EXPECT_EQ(FakeCredentials::Changes, 4u);
}

TEST_F(PasswordsTest, RestoreAsksOnlyWhenAnAdministratorPasswordIsSet)
{
  // No administrator password: restore without asking.
  FakeCredentials::AdminQuery = EFI_NOT_FOUND;
  FakeCredentials::AdminState = 0;
  EXPECT_TRUE(RestoreResets());
  EXPECT_EQ(FakeDefaults::Restores, 1u);
  EXPECT_EQ(FakePrompt::Prompts, 0u);
}

TEST_F(PasswordsTest, RestoreRefusesWhenItCannotCheckTheAdministrator)
{
  // A failed query, or a set password with no prompt dialog to ask it.
  FakeCredentials::AdminQuery = EFI_DEVICE_ERROR;
  EXPECT_FALSE(RestoreResets());
  FakeCredentials::AdminQuery = EFI_SUCCESS;
  EXPECT_FALSE(RestoreResets());
  EXPECT_EQ(FakeDefaults::Restores, 0u);
}

TEST_F(PasswordsTest, RestoreChecksTheEnteredPassword)
{
  Fw().Install(gZrPromptDialogProtocolGuid, &Prompt.Protocol);
  FakePrompt::Answers = {u"wrong"};
  EXPECT_FALSE(RestoreResets());
  UINTN MessagesAfterMismatch = Fw().Platform().DialogCalls().size();
  EXPECT_EQ(MessagesAfterMismatch, 1u) << "Invalid Credentials";

  FakePrompt::Answer = EFI_ABORTED;  // cancelled: no message
  EXPECT_FALSE(RestoreResets());
  EXPECT_EQ(Fw().Platform().DialogCalls().size(), MessagesAfterMismatch);

  FakePrompt::Answer = EFI_SUCCESS;
  FakePrompt::Answers = {u"old"};
  EXPECT_TRUE(RestoreResets());
  EXPECT_EQ(FakeDefaults::Restores, 1u);
}

TEST_F(PasswordsTest, TheAdministratorCheckSoundsItsResult)
{
  FakeAudio Audio;
  Fw().Install(gZrAudioAlertProtocolGuid, &Audio.Protocol);
  Fw().Install(gZrPromptDialogProtocolGuid, &Prompt.Protocol);
  ZR_AUDIO_ALERT Wanted = {1, 1};
  ASSERT_EQ(gRT->SetVariable(MutableText(u"ZR_AudioAlert"_c16), &gZrSetupVariableGuid,
                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Wanted), &Wanted),
            EFI_SUCCESS);
  FakePrompt::Answers = {u"wrong"};
  EXPECT_FALSE(RestoreResets());
  EXPECT_EQ(FakeAudio::Alerts, 1u);
  EXPECT_EQ(FakeAudio::Confirms, 0u);

  FakePrompt::Answers = {u"old"};
  EXPECT_TRUE(RestoreResets());
  EXPECT_EQ(FakeAudio::Alerts, 1u);
  EXPECT_EQ(FakeAudio::Confirms, 1u);

  FakePrompt::Answer = EFI_ABORTED;  // nothing was checked: no tone
  EXPECT_FALSE(RestoreResets());
  EXPECT_EQ(FakeAudio::Alerts + FakeAudio::Confirms, 2u);
}

TEST_F(PasswordsTest, AFailedEnhancedEntryIsRefusedWithItsMessage)
{
  FakeEntryMode Mode;
  Fw().Install(gZrPasswordEntryModeProtocolGuid, &Mode.Protocol);
  FakeCredentials::LocalUserSet = TRUE;
  FakeEntryMode::Answer = EFI_DEVICE_ERROR;
  EXPECT_FALSE(RestoreResets());
  ASSERT_EQ(Fw().Platform().DialogCalls().size(), 1u) << "Invalid Credentials";
  EXPECT_EQ(FakeDefaults::Restores, 0u);

  FakeEntryMode::Answer = EFI_ABORTED;  // the user left the enhanced entry
  EXPECT_FALSE(RestoreResets());
  EXPECT_EQ(Fw().Platform().DialogCalls().size(), 1u);

  FakeEntryMode::Answer = EFI_SUCCESS;
  EXPECT_TRUE(RestoreResets());
  EXPECT_EQ(FakeDefaults::Restores, 1u);
}

TEST_F(PasswordsTest, EveryAllocationOfAChangeAndARestoreRefusedInTurn)
{
  Fw().Install(gZrPromptDialogProtocolGuid, &Prompt.Protocol);
  const Zr::Host::AllocationFlow Flows[] = {
    {"administrator password change",
     [] {
       FakePrompt::Answers = {u"old", u"new-one", u"new-one"};
       ZR_QUESTION_CALLBACK_BLOCK Question = QuestionBlock(0x2015);
       OnChangeAdminPassword(&Question);
       return EFI_SUCCESS;
     },
     // A change is told only when the service made it; a whole run makes it.
     [](EFI_STATUS, BOOLEAN Refused) {
       EXPECT_TRUE(!gPasswordChanged || (FakeCredentials::Changes == 1));
       EXPECT_EQ(FakeNotify::Calls, gPasswordChanged ? 1u : 0u);
       EXPECT_TRUE(Refused || gPasswordChanged);
     }},
    {"security defaults with the administrator password",
     [this] {
       FakePrompt::Answers = {u"old"};
       return RestoreResets() ? EFI_SUCCESS : EFI_ABORTED;
     },
     // Restored only after the password was checked, and then the machine resets.
     [](EFI_STATUS Status, BOOLEAN Refused) {
       EXPECT_EQ(FakeDefaults::Restores, (Status == EFI_SUCCESS) ? 1u : 0u);
       EXPECT_TRUE(Refused || (Status == EFI_SUCCESS));
     }},
  };
  for (const auto &Flow : Flows) {
    EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u) << Flow.Name;
  }
}

}  // namespace
