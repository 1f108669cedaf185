/** @file
  Console columns of texts in the languages of the string packages, with
  and without wide-run marks.
**/

#include <gtest/gtest.h>

#include <FakeFirmware/Text.h>

extern "C" {
#include <Library/DisplayColumnsLib.h>
}

namespace {

using Zr::Host::Chars;
using Zr::Host::Utf8;

TEST(DisplayColumns, CountsTwoForFullWidthAndInsideWideRuns)
{
  struct Case {
    std::u16string Text;
    UINTN Columns;
  } Cases[] = {
    {u"", 0},
    {u"Recovery", 8},
    {u"Größe ändern", 12},
    {u"Восстановление", 14},
    {u"日本語", 6},
    {u"简体中文", 8},
    {u"[ ローカル ディスク ]", 4 + 8 + 1 + 8},
    {u"한국어", 6},
    {u"【確認】", 8},  // CJK brackets
    {u"ＯＫ！", 6},    // full-width forms
    {u"ｷｬﾝｾﾙ", 5},     // half-width katakana stay narrow
    {u"…", 1},
    {u"\uFFF1AB\uFFF0C", 5},   // marked run: every character two
    {u"\uFFF1日本\uFFF0", 4},  // marked wide characters are not doubled again
    {u"\uFFF1\uFFF0", 0},
    {u"a\uFFF1b", 3},  // an open run lasts to the end
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(DisplayColumns(Chars(Entry.Text), MAX_UINTN), Entry.Columns) << Utf8(Entry.Text);
  }
}

TEST(DisplayColumns, StopsAtLengthTerminatorAndNull)
{
  EXPECT_EQ(DisplayColumns(Chars(u"日本語"), 2), 4u);
  EXPECT_EQ(DisplayColumns(Chars(u"ab\0cd"), 5), 2u);
  EXPECT_EQ(DisplayColumns(nullptr, MAX_UINTN), 0u);
  EXPECT_EQ(DisplayPrefixLength(nullptr, MAX_UINTN, 10), 0u);
  EXPECT_FALSE(EndsInWideRun(nullptr, MAX_UINTN));
}

TEST(DisplayColumns, PrefixKeepsWideCharactersWhole)
{
  struct Case {
    std::u16string Text;
    UINTN Columns;
    UINTN Length;
  } Cases[] = {
    {u"日本語", 6, 3},          {u"日本語", 5, 2},  // the third would cross the edge
    {u"日本語", 1, 0},          {u"ab日", 3, 2},   {u"ab日", 4, 3}, {u"Abc", 10, 3},
    {u"\uFFF1ab\uFFF0c", 4, 4},  // the closing mark comes along
    {u"\uFFF1ab\uFFF0c", 3, 2},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(DisplayPrefixLength(Chars(Entry.Text), MAX_UINTN, Entry.Columns), Entry.Length)
      << Utf8(Entry.Text) << " in " << Entry.Columns;
  }
}

TEST(DisplayColumns, TellsAnOpenWideRun)
{
  EXPECT_TRUE(EndsInWideRun(Chars(u"\uFFF1ab"), MAX_UINTN));
  EXPECT_TRUE(EndsInWideRun(Chars(u"\uFFF1ab\uFFF0"), 3));
  EXPECT_FALSE(EndsInWideRun(Chars(u"\uFFF1ab\uFFF0"), MAX_UINTN));
  EXPECT_FALSE(EndsInWideRun(Chars(u"日本"), MAX_UINTN));
}

}  // namespace
