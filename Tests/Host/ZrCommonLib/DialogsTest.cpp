/** @file
  The dialog shapes of the common library against the scripted dialog
  service: message boxes by ids, the progress box, choice dialogs, the
  standard buttons and the retype-a-code confirmation.
**/

#include "ModuleStrings.h"

namespace {

using namespace ZrTest;
using ::testing::ElementsAre;
using Zr::Host::DialogAnswer;
using Zr::Host::DialogButton;
using Zr::Host::FirmwareTest;
using Zr::Host::GuidText;

MATCHER_P2(Button, Label, Value, "")
{
  return (arg.Label == Label) && (arg.Value == static_cast<UINT64>(Value));
}

class DialogsTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    AddModuleStrings();
    Fw().Platform().InstallDialogService();
  }
  std::vector<Zr::Host::DialogCall> &Calls() { return Fw().Platform().DialogCalls(); }
};

// String ids travel in full slots; only the low 16 bits are the id.
constexpr UINTN Id(EFI_STRING_ID StringId)
{
  return 0xABCD0000u | StringId;
}

TEST_F(DialogsTest, MessageBoxIsBuiltFromIds)
{
  Fw().Platform().Answer({EFI_SUCCESS, 1});
  UINT64 Selection = 0;
  EXPECT_EQ(MessageBoxByIds(STR_TITLE, 2, 2, 1, &Selection, 1, 20, 0, Id(STR_LINE_ONE), Id(STR_LINE_TWO), Id(STR_YES),
                            Id(STR_NO)),
            EFI_SUCCESS);
  EXPECT_EQ(Selection, 1u);
  ASSERT_EQ(Calls().size(), 1u);
  const auto &Call = Calls()[0];
  EXPECT_EQ(Call.Member, "ShowMessageBox");
  EXPECT_EQ(Call.Title, u"Title");
  EXPECT_THAT(Call.Lines, ElementsAre(u"Line one", u"Line two"));
  EXPECT_THAT(Call.Buttons, ElementsAre(Button(u"Yes", 0), Button(u"No", 1))) << "a button's value is its position";
  EXPECT_THAT(Call.Fixed, ElementsAre(0u, 0u, 1u, 0u));
  EXPECT_EQ(Call.DefaultButton, 1);
  EXPECT_EQ(Call.TimerFlag, 1);
  EXPECT_EQ(Call.Timeout, 20);
  EXPECT_EQ(Call.Flag, 0);
}

TEST_F(DialogsTest, MessageBoxResultsPassThrough)
{
  struct Case {
    DialogAnswer Answer;
    EFI_STATUS Status;
    UINT64 Selection;
  };
  const Case Cases[] = {
    {{EFI_TIMEOUT}, EFI_TIMEOUT, 1},   // the timer ran out: the default button's value
    {{EFI_ABORTED}, EFI_ABORTED, 77},  // ESC: Selection untouched
    {{EFI_SUCCESS, 0}, EFI_SUCCESS, 0},
  };
  for (const Case &Each : Cases) {
    Fw().Platform().Answer(Each.Answer);
    UINT64 Selection = 77;
    EXPECT_EQ(MessageBoxByIds(STR_TITLE, 2, 2, 1, &Selection, 1, 5, 0, Id(STR_LINE_ONE), Id(STR_LINE_TWO), Id(STR_YES),
                              Id(STR_NO)),
              Each.Status);
    EXPECT_EQ(Selection, Each.Selection);
  }
}

TEST_F(DialogsTest, FrontEndsPassTheirTimeoutAndFlag)
{
  UINT64 Selection = 0;
  MessageBoxByIdsLongTimeout(STR_TITLE, 1, 1, 0, &Selection, 1, 600, 0, Id(STR_LINE_ONE), Id(STR_YES));
  MessageBoxByIdsFixedFlag(STR_TITLE, 1, 1, 0, &Selection, 1, 9, Id(STR_LINE_ONE), Id(STR_YES));
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].Timeout, 600);
  EXPECT_EQ(Calls()[0].Flag, 0);
  EXPECT_EQ(Calls()[1].Timeout, 9);
  EXPECT_EQ(Calls()[1].Flag, 1);
}

TEST_F(DialogsTest, MessageBoxShowsNothingWhenATextIsMissing)
{
  UINT64 Selection = 0;
  EXPECT_EQ(MessageBoxByIds(STR_TITLE, 2, 1, 0, &Selection, 0, 0, 0, Id(STR_LINE_ONE), Id(STR_MISSING), Id(STR_YES)),
            EFI_NOT_FOUND);
  EXPECT_EQ(MessageBoxByIds(STR_TITLE, 1, 2, 0, &Selection, 0, 0, 0, Id(STR_LINE_ONE), Id(STR_YES), Id(STR_MISSING)),
            EFI_NOT_FOUND);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DialogsTest, MessageBoxRefusesEmptyRequestsBeforeLookingForTheService)
{
  UINT64 Selection = 0;
  EXPECT_EQ(MessageBoxByIds(STR_TITLE, 0, 1, 0, &Selection, 0, 0, 0, Id(STR_YES)), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MessageBoxByIds(STR_TITLE, 1, 0, 0, &Selection, 0, 0, 0, Id(STR_LINE_ONE)), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MessageBoxByIds(STR_TITLE, 1, 1, 0, nullptr, 0, 0, 0, Id(STR_LINE_ONE), Id(STR_YES)),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fw().CallCount("LocateProtocol"), 0u);
}

TEST_F(DialogsTest, MessageBoxFreesEverythingWhateverAllocationFails)
{
  Fw().Platform().DefaultAnswer({EFI_SUCCESS, 0});
  UINT64 Allocations = SweepAllocationFailures([] {
    UINT64 Selection = 0;
    MessageBoxByIds(STR_TITLE, 2, 2, 0, &Selection, 0, 0, 0, Id(STR_LINE_ONE), Id(STR_LINE_TWO), Id(STR_YES),
                    Id(STR_NO));
  });
  EXPECT_GT(Allocations, 8u) << "lists, entries and texts";
}

TEST_F(DialogsTest, ProgressBoxHasThreeLinesAndOneBar)
{
  CHAR16 *Lines[] = {MutableText(u"Copying"_c16), MutableText(u"file 3 of 7"_c16), MutableText(u""_c16)};
  EXPECT_EQ(ShowProgress(MutableText(u"Recovery"_c16), Lines, 42), EFI_SUCCESS);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].Member, "ShowDialog");
  EXPECT_EQ(Calls()[0].Title, u"Recovery");
  EXPECT_THAT(Calls()[0].Lines, ElementsAre(u"Copying", u"file 3 of 7", u""));
  EXPECT_THAT(Calls()[0].Percents, ElementsAre(42));
  EXPECT_EQ(ShowProgress(nullptr, Lines, 1), EFI_INVALID_PARAMETER);
  SweepAllocationFailures([&Lines] { ShowProgress(MutableText(u"Recovery"_c16), Lines, 50); });
}

//
// Choice dialogs.
//

class ChoiceDialogTest : public DialogsTest {
protected:
  void SetUp() override
  {
    DialogsTest::SetUp();
    mButtons[0] = &mAccept;
    mButtons[1] = &mDecline;
  }
  EFI_STATUS Show(UINT64 *Selection)
  {
    CHAR16 *Texts[] = {MutableText(u"Replace the disk?"_c16), MutableText(u"Data will be lost."_c16)};
    return ShowChoiceDialog(MutableText(u"Warning"_c16), Texts, 2, mButtons, 1, Selection);
  }

  ZR_DIALOG_BUTTON_ENTRY mAccept = {MutableText(u"Replace"_c16), 4};
  ZR_DIALOG_BUTTON_ENTRY mDecline = {MutableText(u"Keep"_c16), 8};
  ZR_DIALOG_BUTTON_ENTRY *mButtons[3] = {};
};

TEST_F(ChoiceDialogTest, KeysTypedEarlierAreDiscarded)
{
  Fw().QueueText(u"yy\r");
  Fw().Platform().Answer({EFI_SUCCESS, 4});
  UINT64 Selection = 0;
  EXPECT_EQ(Show(&Selection), EFI_SUCCESS);
  EXPECT_EQ(Selection, 4u);
  ASSERT_EQ(Calls().size(), 1u);
  const auto &Call = Calls()[0];
  EXPECT_EQ(Call.PendingKeys, 0u);
  EXPECT_EQ(Call.Member, "ShowChoiceBox");
  EXPECT_THAT(Call.Lines, ElementsAre(u"Replace the disk?", u"Data will be lost.", u"")) << "and a final empty line";
  EXPECT_THAT(Call.Buttons, ElementsAre(Button(u"Replace", 4), Button(u"Keep", 8)));
  EXPECT_THAT(Call.Fixed, ElementsAre(0u, 0u, 0u, 1u));
  EXPECT_EQ(Call.DefaultButton, 1);
  EXPECT_EQ(Call.TimerFlag, 1);
  EXPECT_EQ(Call.Timeout, 30);
}

TEST_F(ChoiceDialogTest, AnUnlistedAnswerShowsTheDialogAgain)
{
  Fw().Platform().Answer({EFI_SUCCESS, 99});
  Fw().Platform().Answer({EFI_SUCCESS, 8});
  UINT64 Selection = 0;
  EXPECT_EQ(Show(&Selection), EFI_SUCCESS);
  EXPECT_EQ(Selection, 8u);
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(ChoiceDialogTest, TimeoutAndEscapeEndTheDialog)
{
  for (EFI_STATUS Status : {EFI_TIMEOUT, EFI_ABORTED}) {
    Calls().clear();
    Fw().Platform().Answer({Status});
    UINT64 Selection = 0;
    EXPECT_EQ(Show(&Selection), Status);
    EXPECT_EQ(Calls().size(), 1u);
  }
}

TEST_F(ChoiceDialogTest, AServiceThatKeepsFailingIsGivenUp)
{
  Fw().Platform().DefaultAnswer({EFI_DEVICE_ERROR});
  UINT64 Selection = 0;
  EXPECT_EQ(Show(&Selection), EFI_DEVICE_ERROR);
  EXPECT_GE(Calls().size(), 1u);
  EXPECT_LE(Calls().size(), 10u);
}

TEST_F(ChoiceDialogTest, RefusesMissingArguments)
{
  EXPECT_EQ(ShowChoiceDialog(MutableText(u"T"_c16), nullptr, 0, mButtons, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Calls().empty());
}

//
// Standard buttons.
//

TEST_F(DialogsTest, ButtonMaskListsButtonsInDisplayOrderInThePlatformLanguage)
{
  // Ok comes first whenever it is there, so the default is always position 0.
  struct Case {
    UINT64 Mask;
    std::vector<DialogButton> Buttons;
  };
  const Case Cases[] = {
    {0x41, {{u"OK", 1}, {u"Weiter", 64}}},
    {0x03, {{u"OK", 1}, {u"Abbrechen", 2}}},
    {0x5C, {{u"Ja", 4}, {u"Weiter", 64}, {u"Wiederholen", 16}, {u"Nein", 8}}},
    {0x22, {{u"Abbrechen", 2}, {u"Abbruch", 32}}},
    {0x07, {{u"OK", 1}, {u"Ja", 4}, {u"Abbrechen", 2}}},
  };
  Fw().SetPlatformLang("de-DE");
  CHAR16 *Texts[] = {MutableText(u"Continue?"_c16)};
  for (const Case &Each : Cases) {
    Calls().clear();
    Fw().Platform().Answer({EFI_SUCCESS, Each.Buttons.back().Value});
    UINT64 Selection = 0;
    EXPECT_EQ(ShowButtonMaskDialog(MutableText(u"Question"_c16), Texts, 1, Each.Mask, &Selection), EFI_SUCCESS);
    EXPECT_EQ(Selection, Each.Buttons.back().Value) << "the mask bit of the chosen button";
    ASSERT_EQ(Calls().size(), 1u);
    ASSERT_EQ(Calls()[0].Buttons.size(), Each.Buttons.size()) << "mask " << Each.Mask;
    for (UINTN Index = 0; Index < Each.Buttons.size(); Index++) {
      EXPECT_EQ(Calls()[0].Buttons[Index].Label, Each.Buttons[Index].Label) << "mask " << Each.Mask;
      EXPECT_EQ(Calls()[0].Buttons[Index].Value, Each.Buttons[Index].Value) << "mask " << Each.Mask;
    }
    EXPECT_EQ(Calls()[0].DefaultButton, 0);
  }
}

TEST_F(DialogsTest, TheTimerPicksOk)
{
  Fw().SetPlatformLang("en-US");
  CHAR16 *Texts[] = {MutableText(u"Continue?"_c16)};
  UINT64 Selection = 0;
  Fw().Platform().Answer({EFI_TIMEOUT});
  EXPECT_EQ(ShowButtonMaskDialog(MutableText(u"Question"_c16), Texts, 1, 0x41, &Selection), EFI_TIMEOUT);
  EXPECT_EQ(Selection, 1u) << "the timer chose Ok";
  EXPECT_THAT(Calls()[0].Buttons, ElementsAre(Button(u"Ok", 1), Button(u"Continue", 64)));
}

TEST_F(DialogsTest, ButtonLabelPackageIsBuiltOnceAndParsesInEveryLanguage)
{
  Fw().SetPlatformLang("ja-JA");
  CHAR16 *Texts[] = {MutableText(u"?"_c16)};
  UINT64 Selection = 0;
  Fw().Platform().Answer({EFI_SUCCESS, 1});
  ASSERT_EQ(ShowButtonMaskDialog(MutableText(u"Q"_c16), Texts, 1, 0x01, &Selection), EFI_SUCCESS)
    << Fw().Hii().LastRejection();
  Fw().Platform().Answer({EFI_SUCCESS, 2});
  ASSERT_EQ(ShowButtonMaskDialog(MutableText(u"Q"_c16), Texts, 1, 0x02, &Selection), EFI_SUCCESS);
  EXPECT_EQ(Calls()[1].Buttons[0].Label, u"キャンセル");

  std::vector<EFI_HII_HANDLE> Lists = Fw().Hii().HandlesOf(gZrButtonLabelPackageGuid);
  ASSERT_EQ(Lists.size(), 1u) << "registered at most once";
  const auto *List = Fw().Hii().Find(Lists[0]);
  ASSERT_EQ(List->StringPackages.size(), 15u);
  for (const auto &Package : List->StringPackages) {
    for (EFI_STRING_ID Id = 1; Id <= 8; Id++) {
      auto Found = Package.Strings.find(Id);
      ASSERT_NE(Found, Package.Strings.end()) << Package.Language << " lacks string " << Id;
      EXPECT_FALSE(Found->second.empty()) << Package.Language << " string " << Id;
    }
    EXPECT_EQ(Package.Strings.size(), 8u) << Package.Language;
  }
}

TEST_F(DialogsTest, AnInstalledLabelPackageIsUsed)
{
  Fw().Hii().AddStrings(gZrButtonLabelPackageGuid,
                        {{"en-US", {u"English", u"Okay", u"Cancel", u"Yes", u"No", u"Retry", u"Abort", u"Go on"}}});
  Fw().SetPlatformLang("en-US");
  CHAR16 *Texts[] = {MutableText(u"?"_c16)};
  UINT64 Selection = 0;
  Fw().Platform().Answer({EFI_SUCCESS, 1});
  EXPECT_EQ(ShowButtonMaskDialog(MutableText(u"Q"_c16), Texts, 1, 0x41, &Selection), EFI_SUCCESS);
  EXPECT_THAT(Calls()[0].Buttons, ElementsAre(Button(u"Okay", 1), Button(u"Go on", 64)));
  EXPECT_EQ(Fw().CallCount("Hii.NewPackageList"), 0u);
}

TEST_F(DialogsTest, ButtonMaskFailuresShowNothing)
{
  CHAR16 *Texts[] = {MutableText(u"?"_c16)};
  UINT64 Selection = 0;
  Fw().SetPlatformLang("en-US");
  Fw().Fail({"Hii.NewPackageList", EFI_OUT_OF_RESOURCES, 0, 1});
  EXPECT_EQ(ShowButtonMaskDialog(MutableText(u"Q"_c16), Texts, 1, 0x01, &Selection), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(ShowButtonMaskDialog(MutableText(u"Q"_c16), Texts, 0, 0x01, &Selection), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Calls().empty());
}

//
// The retype-a-code confirmation.
//

class ConfirmTest : public DialogsTest {
protected:
  void SetUp() override
  {
    DialogsTest::SetUp();
    Fw().Platform().InstallConfirmDialog();
  }
  BOOLEAN Confirm(BOOLEAN Bypass)
  {
    return ConfirmWithCode(Bypass, STR_TITLE, STR_PROMPT, 0x1234, 3, 2, Id(STR_LINE_ONE), Id(STR_LINE_TWO));
  }
};

TEST_F(ConfirmTest, ConsoleIsBracketedAroundTheDialog)
{
  Fw().Platform().InstallConsoleOwnership();
  Fw().Platform().AnswerConfirm(EFI_SUCCESS);
  EXPECT_TRUE(Confirm(FALSE));

  std::string Module = GuidText(gEfiCallerIdGuid);
  EXPECT_THAT(Fw().Journal(),
              ElementsAre("AcquireConsole " + Module, "ConfirmWithRandomCode", "ReleaseConsole " + Module));
  ASSERT_EQ(Fw().Platform().ConfirmCalls().size(), 1u);
  const auto &Call = Fw().Platform().ConfirmCalls()[0];
  EXPECT_EQ(Call.Title, u"Title");
  EXPECT_EQ(Call.Prompt, u"Type the code");
  EXPECT_THAT(Call.Lines, ElementsAre(u"Line one", u"Line two"));
  EXPECT_THAT(Call.Arguments, ElementsAre(4u, 1u, 0u, 0x1234u, 3u, 1u)) << "a 4-digit code";
}

TEST_F(ConfirmTest, OnlyARetypedCodeConfirms)
{
  Fw().Platform().InstallConsoleOwnership();
  Fw().Platform().AnswerConfirm(EFI_ABORTED);
  EXPECT_FALSE(Confirm(FALSE));
  EXPECT_EQ(Fw().Journal().back(), "ReleaseConsole " + GuidText(gEfiCallerIdGuid));
}

TEST_F(ConfirmTest, ManufacturingModeBypassLocatesNothing)
{
  Fw().Platform().InstallManufacturingMode(TRUE);
  EXPECT_TRUE(Confirm(TRUE));
  EXPECT_EQ(Fw().CallCount("LocateProtocol", GuidText(gZrConfirmDialogProtocolGuid)), 0u);
  EXPECT_EQ(Fw().CallCount("LocateProtocol", GuidText(gZrConsoleOwnershipProtocolGuid)), 0u);
  EXPECT_TRUE(Fw().Journal().empty());
}

TEST_F(ConfirmTest, WithoutTheBypassManufacturingModeStillAsks)
{
  Fw().Platform().InstallManufacturingMode(TRUE);
  Fw().Platform().AnswerConfirm(EFI_SUCCESS);
  EXPECT_TRUE(Confirm(FALSE));
  EXPECT_EQ(Fw().Platform().ConfirmCalls().size(), 1u);
}

TEST_F(ConfirmTest, AMissingLineShowsNothing)
{
  Fw().Platform().InstallConsoleOwnership();
  EXPECT_FALSE(ConfirmWithCode(FALSE, STR_TITLE, STR_PROMPT, 0, 0, 2, Id(STR_LINE_ONE), Id(STR_MISSING)));
  EXPECT_FALSE(ConfirmWithCode(FALSE, STR_TITLE, STR_PROMPT, 0, 0, 0));
  EXPECT_TRUE(Fw().Journal().empty());
  SweepAllocationFailures([this] { Confirm(FALSE); });
}

}  // namespace
