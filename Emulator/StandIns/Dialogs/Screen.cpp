/** @file
  Drawing on the text console for the dialog stand-in.
**/

#include "Screen.h"

extern "C" {
#include <Library/DisplayColumnsLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace Zr::Dialogs {

// Blue boxes with a light title bar; the focused button and the input field
// are inverse, so they stand out on the graphics screen and in a terminal.
const Palette kPalette = {
  EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE),       // Frame
  EFI_TEXT_ATTR(EFI_BLUE, EFI_LIGHTGRAY),   // Title
  EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE),       // Body
  EFI_TEXT_ATTR(EFI_YELLOW, EFI_BLUE),      // Emphasis
  EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLUE),   // Button
  EFI_TEXT_ATTR(EFI_BLUE, EFI_LIGHTGRAY),   // Focus
  EFI_TEXT_ATTR(EFI_BLACK, EFI_LIGHTGRAY),  // Field
  EFI_TEXT_ATTR(EFI_LIGHTGREEN, EFI_BLUE),  // BarFull
  EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLUE),   // BarEmpty
};

namespace {

constexpr UINTN kTitleRow = 1;
constexpr UINTN kFirstBodyRow = 3;

/// Builds one console row and writes it in one call, so a terminal receives
/// it as one run of text.
class RowWriter {
public:
  RowWriter() = default;
  RowWriter(const RowWriter &) = delete;
  RowWriter &operator=(const RowWriter &) = delete;

  VOID Repeat(CHAR16 Char, UINTN Count)
  {
    while ((Count-- > 0) && (mLength < kMaxColumns)) {
      mText[mLength++] = Char;
    }
  }
  VOID Append(TextRow Text)
  {
    UINTN Index = 0;
    for (; (Index < Text.Length) && (mLength < kMaxColumns); Index++) {
      CHAR16 Char = Text.Text[Index];
      mText[mLength++] = (Char < L' ') ? L' ' : Char;  // controls would move the cursor
    }
    // A wide run left open would draw the padding after it two columns each.
    if (EndsInWideRun(Text.Text, Index)) {
      mText[mLength++] = NARROW_CHAR;
    }
  }
  VOID Append(CONST CHAR16 *Text) { Append(TextRow{Text, TextLength(Text)}); }
  UINTN Length() const { return mLength; }

  /// Writes the row at Column, Row in Attribute and starts a new one.
  VOID Flush(UINTN Column, UINTN Row, UINTN Attribute)
  {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = gST->ConOut;
    if ((Out != nullptr) && (mLength > 0)) {
      mText[mLength] = 0;
      Out->SetAttribute(Out, Attribute);
      Out->SetCursorPosition(Out, Column, Row);
      Out->OutputString(Out, mText);
    }
    mLength = 0;
  }

private:
  CHAR16 mText[kMaxColumns + 2] = {};  // a closing mark may follow the last character
  UINTN mLength = 0;
};

UINTN InnerWidth(const Rect &Box)
{
  constexpr UINTN Frame = 2 * (kBorder + kPadding);
  return (Box.Width > Frame) ? Box.Width - Frame : 0;
}

UINTN TextColumn(const Rect &Box)
{
  return Box.Left + kBorder + kPadding;
}

UINTN BodyScreenRow(const Rect &Box, UINTN BodyRow)
{
  return Box.Top + kFirstBodyRow + BodyRow;
}

/// The part of Text that fits in Width columns.
TextRow Fit(TextRow Text, UINTN Width)
{
  return TextRow{Text.Text, DisplayPrefixLength(Text.Text, Text.Length, Width)};
}

BOOLEAN HasBodyRow(const Rect &Box, UINTN BodyRow)
{
  return kFirstBodyRow + BodyRow + 1 < Box.Height;
}

VOID DrawBorder(const Rect &Box, UINTN Row, CHAR16 Left, CHAR16 Right)
{
  RowWriter Writer;
  Writer.Repeat(Left, 1);
  Writer.Repeat(BOXDRAW_HORIZONTAL, Box.Width - 2);
  Writer.Repeat(Right, 1);
  Writer.Flush(Box.Left, Row, kPalette.Frame);
}

}  // namespace

BOOLEAN ConsoleSize(UINTN *Columns, UINTN *Rows)
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = gST->ConOut;
  if ((Out == nullptr) || (Out->Mode == nullptr) ||
      EFI_ERROR(Out->QueryMode(Out, static_cast<UINTN>(Out->Mode->Mode), Columns, Rows))) {
    return FALSE;
  }
  if (*Columns > kMaxColumns) {
    *Columns = kMaxColumns;
  }
  return TRUE;
}

SavedConsole::SavedConsole()
{
  EFI_SIMPLE_TEXT_OUTPUT_MODE *Mode = (gST->ConOut != nullptr) ? gST->ConOut->Mode : nullptr;
  mAttribute = (Mode != nullptr) ? static_cast<UINTN>(Mode->Attribute) : EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
  mColumn = (Mode != nullptr) ? static_cast<UINTN>(Mode->CursorColumn) : 0;
  mRow = (Mode != nullptr) ? static_cast<UINTN>(Mode->CursorRow) : 0;
  mCursorVisible = (Mode != nullptr) ? Mode->CursorVisible : FALSE;
  ShowCursor(FALSE);
}

SavedConsole::~SavedConsole()
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = gST->ConOut;
  if (Out != nullptr) {
    Out->SetAttribute(Out, mAttribute);
    Out->SetCursorPosition(Out, mColumn, mRow);
    Out->EnableCursor(Out, mCursorVisible);
  }
}

VOID DrawFrame(const Rect &Box, CONST CHAR16 *Title)
{
  if ((Box.Width < 2 * (kBorder + kPadding)) || (Box.Height < kChromeRows)) {
    return;
  }
  DrawBorder(Box, Box.Top, BOXDRAW_DOWN_RIGHT, BOXDRAW_DOWN_LEFT);

  UINTN BarWidth = Box.Width - 2 * kBorder;
  TextRow Caption = Truncate(Title, (BarWidth > 2) ? BarWidth - 2 : 0);
  UINTN CaptionColumns = RowColumns(Caption);
  UINTN Before = CentreOffset(BarWidth, CaptionColumns);
  RowWriter Writer;
  Writer.Repeat(BOXDRAW_VERTICAL, 1);
  Writer.Flush(Box.Left, Box.Top + kTitleRow, kPalette.Frame);
  Writer.Repeat(L' ', Before);
  Writer.Append(Caption);
  Writer.Repeat(L' ', BarWidth - Before - CaptionColumns);
  Writer.Flush(Box.Left + kBorder, Box.Top + kTitleRow, kPalette.Title);
  Writer.Repeat(BOXDRAW_VERTICAL, 1);
  Writer.Flush(Box.Left + Box.Width - kBorder, Box.Top + kTitleRow, kPalette.Frame);

  DrawBorder(Box, Box.Top + kTitleRow + 1, BOXDRAW_VERTICAL_RIGHT, BOXDRAW_VERTICAL_LEFT);
  for (UINTN Row = kFirstBodyRow; Row + 1 < Box.Height; Row++) {
    Writer.Repeat(BOXDRAW_VERTICAL, 1);
    Writer.Repeat(L' ', Box.Width - 2 * kBorder);
    Writer.Repeat(BOXDRAW_VERTICAL, 1);
    Writer.Flush(Box.Left, Box.Top + Row, kPalette.Frame);
  }
  DrawFooter(Box, nullptr);
}

VOID DrawFooter(const Rect &Box, CONST CHAR16 *Text)
{
  UINTN Row = Box.Top + Box.Height - 1;
  TextRow Note = Truncate(Text, (Box.Width > 8) ? Box.Width - 8 : 0);
  if (Note.Length == 0) {
    DrawBorder(Box, Row, BOXDRAW_UP_RIGHT, BOXDRAW_UP_LEFT);
    return;
  }
  // ──── text ──┘ : the note sits two cells before the corner.
  RowWriter Writer;
  Writer.Repeat(BOXDRAW_UP_RIGHT, 1);
  Writer.Repeat(BOXDRAW_HORIZONTAL, Box.Width - RowColumns(Note) - 6);
  Writer.Repeat(L' ', 1);
  Writer.Append(Note);
  Writer.Repeat(L' ', 1);
  Writer.Repeat(BOXDRAW_HORIZONTAL, 2);
  Writer.Repeat(BOXDRAW_UP_LEFT, 1);
  Writer.Flush(Box.Left, Row, kPalette.Frame);
}

VOID DrawTextRow(const Rect &Box, UINTN BodyRow, TextRow Text, UINTN Attribute)
{
  if (!HasBodyRow(Box, BodyRow)) {
    return;
  }
  UINTN Width = InnerWidth(Box);
  TextRow Shown = Fit(Text, Width);
  RowWriter Writer;
  Writer.Append(Shown);
  Writer.Repeat(L' ', Width - RowColumns(Shown));
  Writer.Flush(TextColumn(Box), BodyScreenRow(Box, BodyRow), Attribute);
}

VOID DrawCentredRow(const Rect &Box, UINTN BodyRow, TextRow Text, UINTN Attribute)
{
  if (!HasBodyRow(Box, BodyRow)) {
    return;
  }
  UINTN Width = InnerWidth(Box);
  TextRow Shown = Fit(Text, Width);
  UINTN ShownColumns = RowColumns(Shown);
  UINTN Before = CentreOffset(Width, ShownColumns);
  RowWriter Writer;
  Writer.Repeat(L' ', Before);
  Writer.Flush(TextColumn(Box), BodyScreenRow(Box, BodyRow), kPalette.Body);
  Writer.Append(Shown);
  Writer.Flush(TextColumn(Box) + Before, BodyScreenRow(Box, BodyRow), Attribute);
  Writer.Repeat(L' ', Width - Before - ShownColumns);
  Writer.Flush(TextColumn(Box) + Before + ShownColumns, BodyScreenRow(Box, BodyRow), kPalette.Body);
}

VOID DrawButtons(const Rect &Box, UINTN BodyRow, Span<CONST CHAR16 * CONST> Labels, UINTN Focus)
{
  if (!HasBodyRow(Box, BodyRow) || Labels.Empty()) {
    return;
  }
  constexpr UINTN MaxButtons = 16;
  TextRow Shown[MaxButtons];
  UINTN Columns[MaxButtons];
  UINTN Count = (Labels.Size() < MaxButtons) ? Labels.Size() : MaxButtons;
  UINTN Width = InnerWidth(Box);
  for (UINTN Index = 0; Index < Count; Index++) {
    Shown[Index] = Truncate(Labels[Index], MAX_UINTN);
    Columns[Index] = RowColumns(Shown[Index]);
  }
  // Labels share a row too narrow for all of them: each is cut to its share.
  if (ButtonRowWidth(Span<CONST UINTN>(Columns, Count)) > Width) {
    UINTN Share = (Width / Count > kButtonDecor + kButtonGap) ? Width / Count - kButtonDecor - kButtonGap : 1;
    for (UINTN Index = 0; Index < Count; Index++) {
      Shown[Index] = Truncate(Labels[Index], Share);
      Columns[Index] = RowColumns(Shown[Index]);
    }
  }
  Span<CONST UINTN> Sizes(Columns, Count);
  UINTN Start = TextColumn(Box) + CentreOffset(Width, ButtonRowWidth(Sizes));
  UINTN Row = BodyScreenRow(Box, BodyRow);

  DrawTextRow(Box, BodyRow, TextRow{nullptr, 0}, kPalette.Body);
  RowWriter Writer;
  for (UINTN Index = 0; Index < Count; Index++) {
    Writer.Append(u"[ "_c16);
    Writer.Append(Shown[Index]);
    Writer.Append(u" ]"_c16);
    Writer.Flush(Start + ButtonOffset(Sizes, Index), Row, (Index == Focus) ? kPalette.Focus : kPalette.Button);
  }
}

VOID DrawBar(const Rect &Box, UINTN BodyRow, UINT8 Percent)
{
  if (!HasBodyRow(Box, BodyRow)) {
    return;
  }
  UINTN Width = InnerWidth(Box);
  UINTN BarWidth = (Width > kPercentWidth) ? Width - kPercentWidth : 0;
  UINTN Filled = BarFill(BarWidth, Percent);
  UINTN Column = TextColumn(Box);
  UINTN Row = BodyScreenRow(Box, BodyRow);

  RowWriter Writer;
  Writer.Repeat(BLOCKELEMENT_FULL_BLOCK, Filled);
  Writer.Flush(Column, Row, kPalette.BarFull);
  Writer.Repeat(BLOCKELEMENT_LIGHT_SHADE, BarWidth - Filled);
  Writer.Flush(Column + Filled, Row, kPalette.BarEmpty);

  // " 100%": the value right-aligned in three cells.
  CHAR16 Digits[kPercentWidth + 1] = {L' ', L' ', L' ', L' ', L'%', 0};
  UINTN Value = (Percent > 100) ? 100 : Percent;
  for (UINTN Index = 3; Index > 0; Index--) {
    Digits[Index] = static_cast<CHAR16>(L'0' + Value % 10);
    Value /= 10;
    if (Value == 0) {
      break;
    }
  }
  Writer.Append(Digits);
  Writer.Flush(Column + BarWidth, Row, kPalette.Body);
}

VOID DrawInputField(const Rect &Box, UINTN BodyRow, CONST CHAR16 *Text, UINTN Length, UINTN Cells)
{
  if (!HasBodyRow(Box, BodyRow)) {
    return;
  }
  UINTN Width = ((Cells == 0) || (Cells > InnerWidth(Box))) ? InnerWidth(Box) : Cells;
  UINTN First = InputScroll(Length, Width);
  UINTN Shown = Length - First;
  RowWriter Writer;
  Writer.Append(TextRow{Text + First, Shown});
  Writer.Repeat(L' ', Width - Shown);
  Writer.Flush(TextColumn(Box), BodyScreenRow(Box, BodyRow), kPalette.Field);

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = gST->ConOut;
  if (Out != nullptr) {
    Out->SetCursorPosition(Out, TextColumn(Box) + Shown, BodyScreenRow(Box, BodyRow));
  }
}

VOID DrawListRow(const Rect &Box, UINTN BodyRow, CONST CHAR16 *Text, BOOLEAN Selected, CHAR16 Marker)
{
  if (!HasBodyRow(Box, BodyRow)) {
    return;
  }
  UINTN Width = InnerWidth(Box);
  if (Width < 4) {
    return;
  }
  TextRow Shown = Truncate(Text, Width - 4);
  RowWriter Writer;
  Writer.Repeat(L' ', 1);
  Writer.Append(Shown);
  Writer.Repeat(L' ', Width - 2 - RowColumns(Shown));
  Writer.Flush(TextColumn(Box), BodyScreenRow(Box, BodyRow), Selected ? kPalette.Focus : kPalette.Body);
  Writer.Repeat(L' ', 1);
  Writer.Repeat(Marker, 1);
  Writer.Flush(TextColumn(Box) + Width - 2, BodyScreenRow(Box, BodyRow), kPalette.Body);
}

VOID Erase(const Rect &Area, UINTN Attribute)
{
  for (UINTN Row = 0; Row < Area.Height; Row++) {
    RowWriter Writer;
    Writer.Repeat(L' ', Area.Width);
    Writer.Flush(Area.Left, Area.Top + Row, Attribute);
  }
}

VOID ShowCursor(BOOLEAN Visible)
{
  if (gST->ConOut != nullptr) {
    gST->ConOut->EnableCursor(gST->ConOut, Visible);
  }
}

}  // namespace Zr::Dialogs
