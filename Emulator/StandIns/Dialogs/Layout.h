/** @file
  Box geometry for the dialog stand-in: wrapping, centring, truncation to the
  screen and the placement of buttons, bars, input fields and lists.

  Everything here is arithmetic over sizes and caller strings; nothing draws.
**/

#ifndef ZR_STANDINS_DIALOGS_LAYOUT_H_
#define ZR_STANDINS_DIALOGS_LAYOUT_H_

#include <Zr/Cxx.h>

namespace Zr::Dialogs {

/// Columns and rows of a rectangle on the text console.
struct Rect {
  UINTN Left;
  UINTN Top;
  UINTN Width;
  UINTN Height;
};

/// One screen row of a caller's text: Length characters starting at Text.
/// Widths below are console columns (see DisplayColumnsLib), not characters.
struct TextRow {
  CONST CHAR16 *Text;
  UINTN Length;
};

/// Frame and spacing of every box.
constexpr UINTN kBorder = 1;          ///< frame column on each side
constexpr UINTN kPadding = 2;         ///< blank columns between frame and text
constexpr UINTN kScreenMargin = 1;    ///< columns and rows kept free around a box
constexpr UINTN kChromeRows = 4;      ///< top border, title bar, separator, bottom border
constexpr UINTN kMinInnerWidth = 24;  ///< narrowest text area, so short boxes still look like boxes
constexpr UINTN kButtonGap = 2;       ///< blanks between two buttons
constexpr UINTN kButtonDecor = 4;     ///< "[ " and " ]" around a label
constexpr UINTN kPercentWidth = 5;    ///< " 100%" after a bar

/// Characters of Text before its end; 0 for NULL.
UINTN TextLength(CONST CHAR16 *Text);

/// Console columns of Text; 0 for NULL.
UINTN TextColumns(CONST CHAR16 *Text);

/// Console columns of Row.
UINTN RowColumns(TextRow Row);

/// Breaks Text into rows of at most Width columns, at spaces or next to a
/// full-width character where it can, cutting words that are longer than a
/// row. Fills at most Rows.Size() rows and returns how many rows the whole
/// text needs (an empty text needs one).
UINTN WrapText(CONST CHAR16 *Text, UINTN Width, Span<TextRow> Rows);

/// Text cut to at most Width columns.
TextRow Truncate(CONST CHAR16 *Text, UINTN Width);

/// Offset that centres Inner within Outer; 0 when it does not fit.
constexpr UINTN CentreOffset(UINTN Outer, UINTN Inner)
{
  return (Inner >= Outer) ? 0 : (Outer - Inner) / 2;
}

/// The widest text area a box may have on a screen of Columns columns.
constexpr UINTN MaxInnerWidth(UINTN Columns)
{
  constexpr UINTN Frame = 2 * (kScreenMargin + kBorder + kPadding);
  return (Columns > Frame) ? Columns - Frame : 0;
}

/// The most body rows a box may have on a screen of Rows rows.
constexpr UINTN MaxBodyRows(UINTN Rows)
{
  constexpr UINTN Frame = 2 * kScreenMargin + kChromeRows;
  return (Rows > Frame) ? Rows - Frame : 0;
}

/// Text width Wanted limited to what the screen allows, and never below the
/// minimum unless the screen itself is narrower.
UINTN FitInnerWidth(UINTN Wanted, UINTN Columns);

/// The box around a text area of InnerWidth columns and BodyRows rows,
/// centred on a screen of Columns x Rows and clipped to its margins.
Rect CentreBox(UINTN Columns, UINTN Rows, UINTN InnerWidth, UINTN BodyRows);

/// Width of a row of buttons whose labels take these columns.
UINTN ButtonRowWidth(Span<CONST UINTN> LabelColumns);

/// Offset of button Index within its row.
UINTN ButtonOffset(Span<CONST UINTN> LabelColumns, UINTN Index);

/// Filled cells of a bar of Width cells at Percent (above 100 counts as 100).
UINTN BarFill(UINTN Width, UINT8 Percent);

/// First character shown by an input field of Width cells holding Length
/// characters, so that the cursor after the last one stays visible.
UINTN InputScroll(UINTN Length, UINTN Width);

/// First entry shown by a list of Visible rows over Count entries, keeping
/// Selected in view and moving as little as possible from PreviousTop.
UINTN ListTop(UINTN Count, UINTN Visible, UINTN Selected, UINTN PreviousTop);

/// Seconds still to show for a countdown of Total seconds after ElapsedMs.
UINTN SecondsLeft(UINTN Total, UINTN ElapsedMs);

/// What a body row of a box shows.
enum class RowKind : UINT8 {
  Blank,
  Text,       ///< a wrapped row of a line
  Emphasis,   ///< a centred, highlighted row (the code to retype)
  BarLabel,   ///< the text above a progress bar
  Bar,        ///< a progress bar; Item says which
  Field,      ///< the input field
  Status,     ///< a message below the field (a wrong code)
  ListEntry,  ///< a visible list row; Item is its position among the visible rows
  Buttons,
};

struct BodyRow {
  RowKind Kind;
  TextRow Text;
  UINTN Item;
};

/// The contents of a box, before it is fitted to the screen.
struct BoxSpec {
  CONST CHAR16 *Title = nullptr;
  Span<CONST CHAR16 * CONST> Lines;      ///< wrapped to the box width
  CONST CHAR16 *Emphasis = nullptr;      ///< one centred row, or none
  Span<CONST CHAR16 * CONST> BarLabels;  ///< one per bar; NULL or empty: no label row
  CONST CHAR16 *Prompt = nullptr;        ///< the row above the field, or none
  BOOLEAN HasField = FALSE;
  UINTN FieldWidth = 0;       ///< wanted width of the field
  BOOLEAN HasStatus = FALSE;  ///< keep a row for a message below the field
  Span<CONST CHAR16 * CONST> ListEntries;
  Span<CONST UINTN> ButtonColumns;  ///< columns of each button label
};

constexpr UINTN kMaxBodyRows = 96;
constexpr UINTN kMinBarWidth = 40;  ///< a progress box is at least this wide

/// A box fitted to the screen: where it lies and what each body row shows.
struct BoxPlan {
  Rect Box;
  UINTN InnerWidth;
  UINTN RowCount;
  UINTN ListVisible;  ///< list rows that fit
  BodyRow Rows[kMaxBodyRows];
};

/// Fits Spec to a screen of Columns x Rows: the width follows the longest
/// content up to the screen width, lines are wrapped, and when rows run short
/// the lines (then the list) give way so that fields and buttons stay visible.
VOID PlanBox(const BoxSpec &Spec, UINTN Columns, UINTN Rows, BoxPlan *Plan);

}  // namespace Zr::Dialogs

#endif
