/** @file
  Box geometry for the dialog stand-in.
**/

#include "Layout.h"

extern "C" {
#include <Library/DisplayColumnsLib.h>
}

namespace Zr::Dialogs {
namespace {

constexpr CHAR16 kSpace = L' ';
constexpr CHAR16 kNewLine = L'\n';
constexpr CHAR16 kReturn = L'\r';

BOOLEAN IsBlank(CHAR16 Char)
{
  return (Char == kSpace) || (Char == kReturn);
}

/// A row may end before Index: at a space, or between a full-width
/// character and its neighbour (such texts have no spaces to break at).
BOOLEAN CanBreakBefore(CONST CHAR16 *Row, UINTN Index)
{
  if (Row[Index] == kSpace) {
    return TRUE;
  }
  return IsFullWidthChar(Row[Index]) || IsFullWidthChar(Row[Index - 1]);
}

/// Collects rows, counting also those that no longer fit.
class RowSink {
public:
  explicit RowSink(Span<TextRow> Rows) : mRows(Rows) {}

  VOID Add(CONST CHAR16 *Text, UINTN Length)
  {
    while ((Length > 0) && IsBlank(Text[Length - 1])) {
      Length--;
    }
    if (mCount < mRows.Size()) {
      mRows[mCount] = TextRow{Text, Length};
    }
    mCount++;
  }
  UINTN Count() const { return mCount; }

private:
  Span<TextRow> mRows;
  UINTN mCount = 0;
};

}  // namespace

UINTN TextLength(CONST CHAR16 *Text)
{
  UINTN Length = 0;
  while ((Text != nullptr) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}

UINTN TextColumns(CONST CHAR16 *Text)
{
  return DisplayColumns(Text, MAX_UINTN);
}

UINTN RowColumns(TextRow Row)
{
  return DisplayColumns(Row.Text, Row.Length);
}

UINTN WrapText(CONST CHAR16 *Text, UINTN Width, Span<TextRow> Rows)
{
  if (Width == 0) {
    return 0;
  }
  RowSink Sink(Rows);
  UINTN Length = TextLength(Text);
  UINTN Position = 0;
  do {
    CONST CHAR16 *Row = Text + Position;
    UINTN Remaining = Length - Position;
    // What fits in the row; a character wider than the whole row still goes.
    UINTN Window = DisplayPrefixLength(Row, Remaining, Width);
    if (Window == 0) {
      Window = 1;
    }

    // A line break inside the window ends the row there.
    UINTN Break = Window;
    for (UINTN Index = 0; Index < Window; Index++) {
      if (Row[Index] == kNewLine) {
        Break = Index;
        break;
      }
    }
    if (Break < Window) {
      Sink.Add(Row, Break);
      Position += Break + 1;
      continue;
    }
    if (Window == Remaining) {
      Sink.Add(Row, Remaining);
      break;
    }

    // Break at the last place that keeps the row within Width (a space right
    // after the window counts: a row may end exactly at the edge).
    UINTN Cut = 0;
    for (UINTN Index = Window + 1; Index-- > 1;) {
      if (CanBreakBefore(Row, Index)) {
        Cut = Index;
        break;
      }
    }
    if (Cut == 0) {
      Cut = Window;  // a word longer than a row is cut
    }
    Sink.Add(Row, Cut);
    Position += Cut;
    while ((Position < Length) && (Text[Position] == kSpace)) {
      Position++;
    }
  } while (Position < Length);
  return Sink.Count();
}

TextRow Truncate(CONST CHAR16 *Text, UINTN Width)
{
  return TextRow{Text, DisplayPrefixLength(Text, TextLength(Text), Width)};
}

UINTN FitInnerWidth(UINTN Wanted, UINTN Columns)
{
  UINTN Widest = MaxInnerWidth(Columns);
  UINTN Width = (Wanted < kMinInnerWidth) ? kMinInnerWidth : Wanted;
  return (Width < Widest) ? Width : Widest;
}

Rect CentreBox(UINTN Columns, UINTN Rows, UINTN InnerWidth, UINTN BodyRows)
{
  UINTN Width = InnerWidth + 2 * (kBorder + kPadding);
  UINTN Height = BodyRows + kChromeRows;
  UINTN MaxWidth = (Columns > 2 * kScreenMargin) ? Columns - 2 * kScreenMargin : 0;
  UINTN MaxHeight = (Rows > 2 * kScreenMargin) ? Rows - 2 * kScreenMargin : 0;
  Width = (Width < MaxWidth) ? Width : MaxWidth;
  Height = (Height < MaxHeight) ? Height : MaxHeight;
  return Rect{kScreenMargin + CentreOffset(MaxWidth, Width), kScreenMargin + CentreOffset(MaxHeight, Height), Width,
              Height};
}

UINTN ButtonRowWidth(Span<CONST UINTN> LabelColumns)
{
  UINTN Width = 0;
  for (UINTN Index = 0; Index < LabelColumns.Size(); Index++) {
    Width += LabelColumns[Index] + kButtonDecor + ((Index > 0) ? kButtonGap : 0);
  }
  return Width;
}

UINTN ButtonOffset(Span<CONST UINTN> LabelColumns, UINTN Index)
{
  if (Index == 0) {
    return 0;
  }
  return ButtonRowWidth(LabelColumns.Sub(0, (Index < LabelColumns.Size()) ? Index : LabelColumns.Size())) + kButtonGap;
}

UINTN BarFill(UINTN Width, UINT8 Percent)
{
  UINTN Clamped = (Percent > 100) ? 100 : Percent;
  return (Width * Clamped) / 100;
}

UINTN InputScroll(UINTN Length, UINTN Width)
{
  // One cell stays free for the cursor behind the text.
  return (Width == 0) ? Length : ((Length < Width) ? 0 : Length - Width + 1);
}

UINTN ListTop(UINTN Count, UINTN Visible, UINTN Selected, UINTN PreviousTop)
{
  if ((Visible == 0) || (Count <= Visible)) {
    return 0;
  }
  UINTN Top = PreviousTop;
  if (Selected < Top) {
    Top = Selected;
  } else if (Selected >= Top + Visible) {
    Top = Selected - Visible + 1;
  }
  UINTN LastTop = Count - Visible;
  return (Top > LastTop) ? LastTop : Top;
}

UINTN SecondsLeft(UINTN Total, UINTN ElapsedMs)
{
  UINTN TotalMs = Total * 1000;
  if (ElapsedMs >= TotalMs) {
    return 0;
  }
  return (TotalMs - ElapsedMs + 999) / 1000;
}

namespace {

UINTN Larger(UINTN A, UINTN B)
{
  return (A > B) ? A : B;
}

UINTN Smaller(UINTN A, UINTN B)
{
  return (A < B) ? A : B;
}

/// Lays the body rows down in order; counts every row, stores what fits.
class RowPlanner {
public:
  RowPlanner(BoxPlan *Plan, UINTN InnerWidth, UINTN TextBudget, UINTN ListBudget)
    : mPlan(Plan), mWidth(InnerWidth), mTextBudget(TextBudget), mListBudget(ListBudget)
  {}

  UINTN Count() const { return mCount; }
  UINTN TextRows() const { return mTextRows; }
  UINTN ListRows() const { return mListRows; }

  VOID Blank()
  {
    if ((mCount > 0) && !mLastBlank) {
      Add(RowKind::Blank, TextRow{nullptr, 0}, 0);
    }
  }
  VOID Line(CONST CHAR16 *Text)
  {
    TextRow Wrapped[kMaxBodyRows];
    UINTN Needed = WrapText(Text, mWidth, Span<TextRow>(Wrapped, kMaxBodyRows));
    for (UINTN Index = 0; Index < Smaller(Needed, kMaxBodyRows); Index++) {
      if (mTextRows >= mTextBudget) {
        return;
      }
      Add(RowKind::Text, Wrapped[Index], 0);
      mTextRows++;
    }
  }
  VOID ListEntry(UINTN Item)
  {
    if (mListRows < mListBudget) {
      Add(RowKind::ListEntry, TextRow{nullptr, 0}, Item);
      mListRows++;
    }
  }
  VOID Add(RowKind Kind, TextRow Text, UINTN Item)
  {
    if (mCount < kMaxBodyRows) {
      mPlan->Rows[mCount] = BodyRow{Kind, Text, Item};
    }
    mCount++;
    mLastBlank = (Kind == RowKind::Blank);
  }

private:
  BoxPlan *mPlan;
  UINTN mWidth;
  UINTN mTextBudget;
  UINTN mListBudget;
  UINTN mCount = 0;
  UINTN mTextRows = 0;
  UINTN mListRows = 0;
  BOOLEAN mLastBlank = FALSE;
};

UINTN WantedWidth(const BoxSpec &Spec)
{
  UINTN Wanted = TextColumns(Spec.Title) + 2;
  for (CONST CHAR16 *Line : Spec.Lines) {
    Wanted = Larger(Wanted, TextColumns(Line));
  }
  for (CONST CHAR16 *Label : Spec.BarLabels) {
    Wanted = Larger(Wanted, Larger(TextColumns(Label), kMinBarWidth));
  }
  for (CONST CHAR16 *Entry : Spec.ListEntries) {
    Wanted = Larger(Wanted, TextColumns(Entry) + 4);
  }
  Wanted = Larger(Wanted, TextColumns(Spec.Emphasis));
  Wanted = Larger(Wanted, TextColumns(Spec.Prompt));
  Wanted = Larger(Wanted, Spec.FieldWidth);
  return Larger(Wanted, ButtonRowWidth(Spec.ButtonColumns));
}

VOID LayRows(const BoxSpec &Spec, RowPlanner &Rows)
{
  Rows.Add(RowKind::Blank, TextRow{nullptr, 0}, 0);
  for (CONST CHAR16 *Line : Spec.Lines) {
    Rows.Line(Line);
  }
  if (Spec.Emphasis != nullptr) {
    Rows.Blank();
    Rows.Add(RowKind::Emphasis, Truncate(Spec.Emphasis, MAX_UINTN), 0);
  }
  if (!Spec.BarLabels.Empty()) {
    Rows.Blank();
    for (UINTN Index = 0; Index < Spec.BarLabels.Size(); Index++) {
      if (TextLength(Spec.BarLabels[Index]) > 0) {
        Rows.Add(RowKind::BarLabel, Truncate(Spec.BarLabels[Index], MAX_UINTN), Index);
      }
      Rows.Add(RowKind::Bar, TextRow{nullptr, 0}, Index);
    }
  }
  if ((Spec.Prompt != nullptr) || Spec.HasField) {
    Rows.Blank();
    if (Spec.Prompt != nullptr) {
      Rows.Add(RowKind::Text, Truncate(Spec.Prompt, MAX_UINTN), 0);
    }
    if (Spec.HasField) {
      Rows.Add(RowKind::Field, TextRow{nullptr, 0}, 0);
    }
    if (Spec.HasStatus) {
      Rows.Add(RowKind::Status, TextRow{nullptr, 0}, 0);
    }
  }
  if (!Spec.ListEntries.Empty()) {
    Rows.Blank();
    for (UINTN Index = 0; Index < Spec.ListEntries.Size(); Index++) {
      Rows.ListEntry(Index);
    }
  }
  Rows.Blank();
  if (!Spec.ButtonColumns.Empty()) {
    Rows.Add(RowKind::Buttons, TextRow{nullptr, 0}, 0);
    Rows.Blank();
  }
}

}  // namespace

VOID PlanBox(const BoxSpec &Spec, UINTN Columns, UINTN Rows, BoxPlan *Plan)
{
  UINTN Inner = FitInnerWidth(WantedWidth(Spec), Columns);
  UINTN Room = Smaller(MaxBodyRows(Rows), kMaxBodyRows);

  // A first pass measures; what does not fit is taken from the lines first,
  // then from the list, so that the parts the user works with stay visible.
  RowPlanner Measure(Plan, Inner, MAX_UINTN, MAX_UINTN);
  LayRows(Spec, Measure);
  UINTN Over = (Measure.Count() > Room) ? Measure.Count() - Room : 0;
  UINTN TextCut = Smaller(Over, Measure.TextRows());
  UINTN ListCut = Smaller(Over - TextCut, (Measure.ListRows() > 1) ? Measure.ListRows() - 1 : 0);

  RowPlanner Final(Plan, Inner, Measure.TextRows() - TextCut, Measure.ListRows() - ListCut);
  LayRows(Spec, Final);
  Plan->InnerWidth = Inner;
  Plan->RowCount = Smaller(Smaller(Final.Count(), Room), kMaxBodyRows);
  Plan->ListVisible = Final.ListRows();
  Plan->Box = CentreBox(Columns, Rows, Inner, Plan->RowCount);
}

}  // namespace Zr::Dialogs
