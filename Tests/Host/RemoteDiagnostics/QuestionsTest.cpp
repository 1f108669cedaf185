/** @file
  The setup questions: the password is never shown and kept terminated, a
  stored result text is never read past its field, the mail flag follows
  the upload URL.
**/

#include "DiagFixture.h"

extern "C" {
#include <Protocol/PromptDialog.h>
}

namespace {

using DiagTest::DiagnosticsTest;
using Zr::Host::Text;

struct FakePrompt {
  static inline std::u16string Typed;
  static inline std::vector<std::u16string> Shown;
  static EFI_STATUS EFIAPI PromptForText(CHAR16 *Title, UINT8 LineCount, CHAR16 **Lines, UINT8 Hidden, UINT16,
                                         UINT16 *Length, CHAR16 **Entered)
  {
    EXPECT_TRUE(Hidden);
    Shown.push_back(Text(Title));
    for (UINT8 Index = 0; Index < LineCount; Index++) {
      Shown.push_back(Text(Lines[Index]));
    }
    *Length = static_cast<UINT16>(Typed.size());
    *Entered = static_cast<CHAR16 *>(AllocateCopyPool((Typed.size() + 1) * sizeof(CHAR16), Typed.c_str()));
    return EFI_SUCCESS;
  }
  ZR_PROMPT_DIALOG_PROTOCOL Protocol = {PromptForText, nullptr};
};

class QuestionsTest : public DiagnosticsTest {
protected:
  std::vector<UINT8> &OpenForm(const ZR_REMOTE_DIAGNOSTICS_SETTINGS &Record)
  {
    auto &Copy = Fw().Hii().BrowserData()[{Zr::Host::GuidText(gZrSetupVariableGuid), u"ZrRemoteDiagnosticsSettings"}];
    Copy.assign(reinterpret_cast<const UINT8 *>(&Record), reinterpret_cast<const UINT8 *>(&Record) + sizeof(Record));
    return Copy;
  }
  static ZR_QUESTION_CALLBACK_BLOCK Block(UINT16 Id)
  {
    ZR_QUESTION_CALLBACK_BLOCK Value = {};
    Value.QuestionId = Id;
    return Value;
  }
};

TEST_F(QuestionsTest, PasswordIsTakenTerminatedAndNeverShown)
{
  FakePrompt Prompt;
  Fw().Install(gZrPromptDialogProtocolGuid, &Prompt.Protocol);
  std::vector<UINT8> &Copy = OpenForm(Settings(u"ftp://h", u"u", u"old-secret"));
  FakePrompt::Typed = std::u16string(256, u'p');
  ZR_QUESTION_CALLBACK_BLOCK Question = Block(Diag::kQuestionUploadPassword);
  EXPECT_EQ(Diag::OnUploadPassword(&Question), EFI_SUCCESS);
  const UINT8 *Field = Copy.data() + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadPassword);
  EXPECT_EQ(Diag::FieldLength(Field, 256), 255u) << "terminated inside its field";
  EXPECT_EQ(Copy[OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadIsMail)], 0) << "the next field is untouched";
  for (const std::u16string &Line : FakePrompt::Shown) {
    EXPECT_EQ(Line.find(u"secret"), std::u16string::npos);
  }
  EXPECT_EQ(FakePrompt::Shown[1], u"There is an Upload Server Password configured.");
  ZR_QUESTION_CALLBACK_BLOCK Other = Block(Diag::kQuestionUploadUser);
  EXPECT_EQ(Diag::OnUploadPassword(&Other), EFI_INVALID_PARAMETER);
}

TEST_F(QuestionsTest, QuestionsOutsideAFormChangeNothing)
{
  FakePrompt Prompt;
  Fw().Install(gZrPromptDialogProtocolGuid, &Prompt.Protocol);
  ZR_QUESTION_CALLBACK_BLOCK Question = Block(Diag::kQuestionUploadPassword);
  EXPECT_EQ(Diag::OnUploadPassword(&Question), EFI_NOT_FOUND);
  EXPECT_TRUE(FakePrompt::Shown.empty());
}

TEST_F(QuestionsTest, UploadUrlSetsTheMailFlagBothWays)
{
  Fw().Platform().InstallDialogService();
  std::vector<UINT8> &Copy = OpenForm(Settings());
  static std::u16string Typed;
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&gZrDialogServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Service)),
            EFI_SUCCESS);
  Service->ShowInputBox = [](CHAR16 *, UINTN, ZR_DIALOG_LINE_ENTRY **, VOID *, UINT16, UINT16 *Length,
                             CHAR16 **Entered) -> EFI_STATUS EFIAPI {
    *Length = static_cast<UINT16>(Typed.size());
    *Entered = static_cast<CHAR16 *>(AllocateCopyPool((Typed.size() + 1) * sizeof(CHAR16), Typed.c_str()));
    return EFI_SUCCESS;
  };
  ZR_QUESTION_CALLBACK_BLOCK Question = Block(Diag::kQuestionUploadUrl);
  for (auto [Url, Mail] : {std::pair{u"smtp://mail", 1}, std::pair{u"ftp://h/logs", 0}}) {
    Typed = Url;
    EXPECT_EQ(Diag::OnCustomUploadUrl(&Question), EFI_SUCCESS);
    EXPECT_EQ(Copy[OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadIsMail)], Mail);
    EXPECT_EQ(Diag::FieldLength(Copy.data(), 256), std::u16string(Url).size());
  }
}

TEST_F(QuestionsTest, LastResultShowsTheStoredTextWithinItsField)
{
  Fw().Platform().InstallDialogService();
  Fw().Platform().Answer({EFI_SUCCESS, ZR_BUTTON_OK});
  StoreResult(0, NowSeconds(), std::u16string(129, u'x'));
  ZR_QUESTION_CALLBACK_BLOCK Question = Block(Diag::kQuestionLastResult);
  EXPECT_EQ(Diag::OnLastResult(&Question), EFI_SUCCESS);
  const auto &Call = Fw().Platform().DialogCalls().back();
  EXPECT_EQ(Call.Title, u"Remote Pellorin Result");
  ASSERT_GE(Call.Lines.size(), 3u);
  EXPECT_EQ(Call.Lines[0], u"Status of last attempt to execute: Success");
  EXPECT_EQ(Call.Lines[1], std::u16string(129, u'x'));
  EXPECT_EQ(Call.Lines[2], u"Check the results of the diagnostics in the uploaded log file.");

  Fw().Platform().Answer({EFI_SUCCESS, ZR_BUTTON_OK});
  StoreResult(0, MAX_UINT64);
  EXPECT_EQ(Diag::OnLastResult(&Question), EFI_SUCCESS);
  EXPECT_EQ(Fw().Platform().DialogCalls().back().Lines[0], u"Remote Pellorin was never executed.");
}

}  // namespace
