/** @file
  Drawing on the text console for the dialog stand-in: frames, text rows,
  buttons, bars, input fields and list rows, in the box-drawing characters that
  both the graphics console and the serial terminal render.
**/

#ifndef ZR_STANDINS_DIALOGS_SCREEN_H_
#define ZR_STANDINS_DIALOGS_SCREEN_H_

#include "Layout.h"

namespace Zr::Dialogs {

/// Colours of a box.
struct Palette {
  UINTN Frame;
  UINTN Title;
  UINTN Body;
  UINTN Emphasis;
  UINTN Button;
  UINTN Focus;
  UINTN Field;
  UINTN BarFull;
  UINTN BarEmpty;
};

extern const Palette kPalette;

/// Widest row the drawing code builds; wider consoles are used up to this.
constexpr UINTN kMaxColumns = 200;

/// The console's current size, limited to kMaxColumns; FALSE without a console.
BOOLEAN ConsoleSize(UINTN *Columns, UINTN *Rows);

/// Cursor, colour and cursor visibility before a box, put back afterwards.
class SavedConsole {
public:
  SavedConsole();
  ~SavedConsole();
  SavedConsole(const SavedConsole &) = delete;
  SavedConsole &operator=(const SavedConsole &) = delete;

  UINTN Attribute() const { return mAttribute; }

private:
  UINTN mAttribute;
  UINTN mColumn;
  UINTN mRow;
  BOOLEAN mCursorVisible;
};

/// The frame, the title bar and the blank body of Box.
VOID DrawFrame(const Rect &Box, CONST CHAR16 *Title);

/// Text inside the bottom border, right-aligned (countdowns, key hints);
/// NULL draws the plain border.
VOID DrawFooter(const Rect &Box, CONST CHAR16 *Text);

/// One body row (0 = first row below the separator) with Text from the
/// left edge of the text area, in Attribute.
VOID DrawTextRow(const Rect &Box, UINTN BodyRow, TextRow Text, UINTN Attribute);

/// Text centred in body row BodyRow.
VOID DrawCentredRow(const Rect &Box, UINTN BodyRow, TextRow Text, UINTN Attribute);

/// The buttons, centred, with button Focus highlighted.
VOID DrawButtons(const Rect &Box, UINTN BodyRow, Span<CONST CHAR16 * CONST> Labels, UINTN Focus);

/// A progress bar with its percentage across the text area.
VOID DrawBar(const Rect &Box, UINTN BodyRow, UINT8 Percent);

/// An input field of Cells cells (0 or more than fit: the text area's width),
/// showing the end of Text (Length characters), with the cursor after it.
VOID DrawInputField(const Rect &Box, UINTN BodyRow, CONST CHAR16 *Text, UINTN Length, UINTN Cells);

/// One list row, highlighted when Selected; Marker shows that more entries
/// lie above or below.
VOID DrawListRow(const Rect &Box, UINTN BodyRow, CONST CHAR16 *Text, BOOLEAN Selected, CHAR16 Marker);

/// Blanks Area in Attribute.
VOID Erase(const Rect &Area, UINTN Attribute);

/// Hides or shows the text cursor.
VOID ShowCursor(BOOLEAN Visible);

}  // namespace Zr::Dialogs

#endif
