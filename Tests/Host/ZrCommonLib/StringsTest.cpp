/** @file
  String ids to texts in the platform language with the en-US fallback,
  and the append operations that build string and dialog lists.
**/

#include "ModuleStrings.h"

namespace {

using namespace ZrTest;
using Zr::Host::FirmwareTest;

class StringsTest : public FirmwareTest {
protected:
  void SetUp() override { mModule = AddModuleStrings(); }
  EFI_HII_HANDLE mModule = nullptr;
};

TEST_F(StringsTest, PlatformLanguageThenBestMatchThenEnglish)
{
  struct Case {
    const char *PlatformLang;
    EFI_STRING_ID Id;
    std::u16string Expected;
  };
  const Case Cases[] = {
    {"de-DE", STR_TITLE, u"Titel"},       {"de", STR_TITLE, u"Titel"},  // the best match HII picks for a bare language
    {"de-DE", STR_LINE_TWO, u"Line two"},                               // not translated: en-US
    {"fr-FR", STR_TITLE, u"Title"},                                     // language the package lacks: en-US
    {"en-US", STR_LINE_ONE, u"Line one"},
  };
  for (const Case &Each : Cases) {
    Fw().SetPlatformLang(Each.PlatformLang);
    EXPECT_EQ(Take(GetHiiStringWithFallback(mModule, Each.Id)), Each.Expected) << Each.PlatformLang;
    EXPECT_EQ(Take(GetModuleString(Each.Id)), Each.Expected) << Each.PlatformLang;
  }
}

TEST_F(StringsTest, WithoutPlatformLanguageEnglishIsUsed)
{
  EXPECT_EQ(Take(GetModuleString(STR_TITLE)), u"Title");
}

TEST_F(StringsTest, MissingTextsGiveNull)
{
  Fw().SetPlatformLang("de-DE");
  EXPECT_EQ(GetModuleString(STR_MISSING), nullptr);
  EXPECT_EQ(GetHiiStringWithFallback(nullptr, STR_TITLE), nullptr);

  // A package without English has no fallback.
  EFI_HII_HANDLE GermanOnly = Fw().Hii().AddStrings(gZrSetupVariableGuid, {{"de-DE", {u"Deutsch", u"Titel"}}});
  Fw().SetPlatformLang("fr-FR");
  EXPECT_EQ(GetHiiStringWithFallback(GermanOnly, STR_TITLE), nullptr);
}

TEST_F(StringsTest, ModuleWithoutPackageHasNoStrings)
{
  Fw().Hii().Remove(mModule);
  EXPECT_EQ(GetModuleString(STR_TITLE), nullptr);
}

TEST_F(StringsTest, AppendHiiStringHoldsAtMostTwo)
{
  CHAR16 *List[3] = {};
  UINTN Count = 0;
  EXPECT_EQ(AppendHiiString(List, &Count, STR_TITLE, mModule), EFI_SUCCESS);
  EXPECT_EQ(AppendHiiString(List, &Count, STR_MISSING, mModule), EFI_NOT_FOUND);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(List[1], nullptr) << "a missing text leaves its slot empty";
  EXPECT_EQ(AppendHiiString(List, &Count, STR_LINE_ONE, mModule), EFI_SUCCESS);
  EXPECT_EQ(AppendHiiString(List, &Count, STR_LINE_TWO, mModule), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Count, 2u);
  EXPECT_EQ(Take(List[0]), u"Title");
  EXPECT_EQ(Take(List[1]), u"Line one");
  EXPECT_EQ(AppendHiiString(nullptr, &Count, STR_TITLE, mModule), EFI_INVALID_PARAMETER);
}

TEST_F(StringsTest, AppendModuleStringStopsAtCapacity)
{
  CHAR16 *List[2] = {};
  UINTN Count = 0;
  EXPECT_EQ(AppendModuleString(List, &Count, STR_TITLE, 1), EFI_SUCCESS);
  EXPECT_EQ(AppendModuleString(List, &Count, STR_LINE_ONE, 1), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(AppendModuleString(List, &Count, STR_TITLE, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AppendModuleString(List, nullptr, STR_TITLE, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Take(List[0]), u"Title");
}

TEST_F(StringsTest, DialogEntriesCarryTheirTextAndValue)
{
  ZR_DIALOG_LINE_ENTRY *Lines[2] = {};
  UINTN LineCount = 0;
  ASSERT_EQ(AppendDialogLine(Lines, &LineCount, STR_LINE_ONE, 1), EFI_SUCCESS);
  UINT8 Kind = Lines[0]->Kind;  // packed: read the fields out first
  UINT32 Attribute = Lines[0]->Attribute;
  EXPECT_EQ(Kind, 0);
  EXPECT_EQ(Attribute, 0u);
  EXPECT_EQ(AppendDialogLine(Lines, &LineCount, STR_LINE_TWO, 1), EFI_OUT_OF_RESOURCES);

  ZR_DIALOG_BUTTON_ENTRY *Buttons[2] = {};
  UINTN ButtonCount = 0;
  EXPECT_EQ(AppendDialogButton(Buttons, &ButtonCount, STR_MISSING, 7, 1), EFI_NOT_FOUND);
  EXPECT_EQ(Buttons[0], nullptr);
  ASSERT_EQ(AppendDialogButton(Buttons, &ButtonCount, STR_YES, 7, 1), EFI_SUCCESS);
  EXPECT_EQ(Buttons[0]->Value, 7u);

  EXPECT_EQ(Take(Lines[0]->Text), u"Line one");
  EXPECT_EQ(Take(Buttons[0]->Label), u"Yes");
  FreeAndNull(reinterpret_cast<VOID **>(&Lines[0]));
  FreeAndNull(reinterpret_cast<VOID **>(&Buttons[0]));
}

TEST_F(StringsTest, FailedAllocationsLeaveNothingBehind)
{
  Fw().SetPlatformLang("de-DE");
  SweepAllocationFailures([] {
    ZR_DIALOG_BUTTON_ENTRY *Buttons[2] = {};
    UINTN Count = 0;
    if (AppendDialogButton(Buttons, &Count, STR_LINE_TWO, 1, 1) == EFI_SUCCESS) {
      VOID *Label = Buttons[0]->Label;
      FreeAndNull(&Label);
      FreeAndNull(reinterpret_cast<VOID **>(&Buttons[0]));
    }
  });
}

}  // namespace
