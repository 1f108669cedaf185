/** @file
  The string package that the tests give the module under test, and a
  helper that takes a pool string and frees it.
**/

#ifndef ZR_TEST_MODULE_STRINGS_H_
#define ZR_TEST_MODULE_STRINGS_H_

#include <FakeFirmware/FakeFirmware.h>

extern "C" {
#include <Library/ZrCommonLib.h>
}

namespace ZrTest {

enum : EFI_STRING_ID {
  STR_LANGUAGE = 1,
  STR_TITLE = 2,
  STR_LINE_ONE = 3,
  STR_LINE_TWO = 4,  ///< English only
  STR_YES = 5,
  STR_NO = 6,
  STR_PROMPT = 7,
  STR_MISSING = 99,
};

/// English and German strings under the module's own file GUID.
inline EFI_HII_HANDLE AddModuleStrings()
{
  return Zr::Host::Fw().Hii().AddStrings(
    gEfiCallerIdGuid, {{"en-US", {u"English", u"Title", u"Line one", u"Line two", u"Yes", u"No", u"Type the code"}},
                       {"de-DE", {u"Deutsch", u"Titel", u"Zeile eins"}}});
}

/// The text of a pool string, which is freed.
inline std::u16string Take(CHAR16 *Text)
{
  EXPECT_TRUE((Text == nullptr) || Zr::Host::Fw().IsPool(Text)) << "strings are pool buffers";
  std::u16string Result = Zr::Host::Text(Text);
  VOID *Pool = Text;
  FreeAndNull(&Pool);
  return Result;
}

}  // namespace ZrTest

#endif
