/** @file
  The board's dialog boxes measured in console columns: wrapping, cutting
  and box widths with full-width texts.
**/

#include <gtest/gtest.h>

#include <FakeFirmware/Text.h>

#include <vector>

#include "Layout.h"

namespace {

using namespace Zr::Dialogs;
using Zr::Host::Chars;
using Zr::Host::Utf8;

std::vector<std::u16string> Wrapped(const std::u16string &Text, UINTN Width)
{
  TextRow Rows[16];
  UINTN Needed = WrapText(Chars(Text), Width, Zr::Span<TextRow>(Rows, 16));
  std::vector<std::u16string> Out;
  for (UINTN Index = 0; Index < Needed && Index < 16; Index++) {
    Out.emplace_back(reinterpret_cast<const char16_t *>(Rows[Index].Text), Rows[Index].Length);
  }
  return Out;
}

TEST(DialogLayout, WrapsByColumns)
{
  using Rows = std::vector<std::u16string>;
  struct Case {
    std::u16string Text;
    UINTN Width;
    Rows Expected;
  } Cases[] = {
    {u"Recovery failed here", 10, {u"Recovery", u"failed", u"here"}},
    {u"回復に失敗しました", 10, {u"回復に失敗", u"しました"}},  // no spaces: between ideographs
    {u"ローカル ディスク", 10, {u"ローカル", u"ディスク"}},
    {u"ローカル ディスク", 17, {u"ローカル ディスク"}},
    {u"状态: 失败", 7, {u"状态:", u"失败"}},
    {u"日本", 1, {u"日", u"本"}},  // too narrow for one: still moves on
    {u"ab\n日本語", 4, {u"ab", u"日本", u"語"}},
  };
  for (const Case &Entry : Cases) {
    // Rows end without their spaces.
    Rows Got = Wrapped(Entry.Text, Entry.Width);
    EXPECT_EQ(Got, Entry.Expected) << Utf8(Entry.Text) << " in " << Entry.Width;
  }
}

TEST(DialogLayout, TruncatesByColumns)
{
  EXPECT_EQ(Truncate(Chars(u"キャンセル"), 7).Length, 3u);
  EXPECT_EQ(Truncate(Chars(u"Cancel"), 7).Length, 6u);
  EXPECT_EQ(TextColumns(Chars(u"キャンセル")), 10u);
}

TEST(DialogLayout, BoxHoldsFullWidthLinesAndButtons)
{
  // The recovery source menu in Japanese and the failure box in Chinese,
  // on an 80 x 25 console.
  const std::u16string Menu = u"リカバリ イメージの取得元を選択してください。";
  const std::u16string Failure =
    u"执行状态: 无法从网络下载恢复映像。请检查网络连接和服务器地址，然后重试。如果问题仍然存在，请联系管理员。";
  const std::u16string Local = u"ローカル ディスク";
  const std::u16string Cancel = u"キャンセル";
  const std::u16string Title = u"回復";
  for (const std::u16string *Line : {&Menu, &Failure}) {
    const CHAR16 *Lines[] = {Chars(*Line)};
    UINTN Buttons[] = {TextColumns(Chars(Local)), TextColumns(Chars(Cancel))};
    BoxSpec Spec;
    Spec.Title = Chars(Title);
    Spec.Lines = Zr::Span<CONST CHAR16 * CONST>(Lines, 1);
    Spec.ButtonColumns = Zr::Span<CONST UINTN>(Buttons, 2);
    BoxPlan Plan;
    PlanBox(Spec, 80, 25, &Plan);

    EXPECT_LE(Plan.Box.Left + Plan.Box.Width, 80u);
    EXPECT_EQ(Plan.Box.Width, Plan.InnerWidth + 2 * (kBorder + kPadding));
    // Both buttons fit side by side, the second after the first.
    EXPECT_GE(Plan.InnerWidth, ButtonRowWidth(Zr::Span<CONST UINTN>(Buttons, 2)));
    EXPECT_GE(ButtonOffset(Zr::Span<CONST UINTN>(Buttons, 2), 1), Buttons[0] + kButtonDecor);
    // Every text row stays inside the box, and together they hold the line.
    std::u16string Shown;
    for (UINTN Row = 0; Row < Plan.RowCount; Row++) {
      if (Plan.Rows[Row].Kind == RowKind::Text) {
        EXPECT_LE(RowColumns(Plan.Rows[Row].Text), Plan.InnerWidth) << Utf8(*Line);
        Shown.append(reinterpret_cast<const char16_t *>(Plan.Rows[Row].Text.Text), Plan.Rows[Row].Text.Length);
      }
    }
    std::u16string Unspaced = *Line;
    std::erase(Unspaced, u' ');
    std::erase(Shown, u' ');
    EXPECT_EQ(Utf8(Shown), Utf8(Unspaced));
  }
  // The short menu line needs its full width: 46 columns, not 23.
  const CHAR16 *Lines[] = {Chars(Menu)};
  BoxSpec Spec;
  Spec.Lines = Zr::Span<CONST CHAR16 * CONST>(Lines, 1);
  BoxPlan Plan;
  PlanBox(Spec, 80, 25, &Plan);
  EXPECT_EQ(Plan.InnerWidth, TextColumns(Chars(Menu)));
}

}  // namespace
