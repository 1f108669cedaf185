/** @file
  The prompt dialog: a framed box in the middle of the text console that
  asks for a text (shown as '*' when hidden) or shows a message until a
  button is taken with Enter.
**/

#include "SetupPlatform.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DisplayColumnsLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

namespace SetupPlatform {

namespace {

constexpr UINTN kBoxWidth = 62;  // inside the frame
constexpr UINTN kMaxLines = 10;
constexpr UINTN kAttribute = EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE);
constexpr UINTN kFieldAttribute = EFI_TEXT_ATTR(EFI_BLACK, EFI_LIGHTGRAY);

struct Box {
  UINTN Left;
  UINTN Top;
  UINTN Rows;  // inside the frame
};

/// Text cut to Width display columns (a wide character takes two) and
/// padded with spaces up to them.
VOID PutRow(UINTN Column, UINTN Row, CONST CHAR16 *Text, UINTN Width, UINTN Attribute)
{
  // Each character that fits takes a column or more, so the row needs at
  // most Width characters, the width marks taken along, a closing mark and
  // the NUL.
  CHAR16 Line[2 * (kBoxWidth + 2) + 2];
  UINTN Length = (Text == nullptr) ? 0 : DisplayPrefixLength(Text, kBoxWidth + 2, Width);
  CopyMem(Line, Text, Length * sizeof(CHAR16));
  UINTN At = Length;
  if (EndsInWideRun(Line, Length)) {
    Line[At++] = NARROW_CHAR;  // the padding is narrow
  }
  for (UINTN Used = DisplayColumns(Line, Length); Used < Width; Used++) {
    Line[At++] = L' ';
  }
  Line[At] = 0;
  gST->ConOut->SetAttribute(gST->ConOut, Attribute);
  gST->ConOut->SetCursorPosition(gST->ConOut, Column, Row);
  gST->ConOut->OutputString(gST->ConOut, Line);
}

Box DrawBox(CONST CHAR16 *Title, UINT8 LineCount, CHAR16 **Lines, UINTN ExtraRows)
{
  UINTN Columns = 80, ScreenRows = 25;
  gST->ConOut->QueryMode(gST->ConOut, gST->ConOut->Mode->Mode, &Columns, &ScreenRows);
  UINTN Count = (LineCount > kMaxLines) ? kMaxLines : LineCount;
  Box Frame = {(Columns - kBoxWidth - 2) / 2, 0, 2 + Count + ExtraRows};
  Frame.Top = (ScreenRows > Frame.Rows + 2) ? (ScreenRows - Frame.Rows - 2) / 2 : 0;

  CHAR16 Border[kBoxWidth + 3];
  Border[0] = BOXDRAW_DOWN_RIGHT;
  for (UINTN Index = 1; Index <= kBoxWidth; Index++) {
    Border[Index] = BOXDRAW_HORIZONTAL;
  }
  Border[kBoxWidth + 1] = BOXDRAW_DOWN_LEFT;
  Border[kBoxWidth + 2] = 0;
  PutRow(Frame.Left, Frame.Top, Border, kBoxWidth + 2, kAttribute);
  Border[0] = BOXDRAW_UP_RIGHT;
  Border[kBoxWidth + 1] = BOXDRAW_UP_LEFT;
  PutRow(Frame.Left, Frame.Top + Frame.Rows + 1, Border, kBoxWidth + 2, kAttribute);
  for (UINTN Row = 1; Row <= Frame.Rows; Row++) {
    CHAR16 Side[2] = {BOXDRAW_VERTICAL, 0};
    PutRow(Frame.Left, Frame.Top + Row, Side, 1, kAttribute);
    PutRow(Frame.Left + 1, Frame.Top + Row, nullptr, kBoxWidth, kAttribute);
    PutRow(Frame.Left + kBoxWidth + 1, Frame.Top + Row, Side, 1, kAttribute);
  }
  PutRow(Frame.Left + 2, Frame.Top + 1, Title, kBoxWidth - 2, kAttribute);
  for (UINTN Index = 0; Index < Count; Index++) {
    PutRow(Frame.Left + 2, Frame.Top + 2 + Index, Lines[Index], kBoxWidth - 2, kAttribute);
  }
  return Frame;
}

EFI_INPUT_KEY WaitKey()
{
  EFI_INPUT_KEY Key = {};
  UINTN Index = 0;
  while (gST->ConIn->ReadKeyStroke(gST->ConIn, &Key) == EFI_NOT_READY) {
    gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &Index);
  }
  return Key;
}

EFI_STATUS EFIAPI PromptForText(CHAR16 *Title, UINT8 LineCount, CHAR16 **Lines, UINT8 Hidden, UINT16 MaxLength,
                                UINT16 *Length, CHAR16 **Text)
{
  if ((Length == nullptr) || (Text == nullptr) || ((LineCount != 0) && (Lines == nullptr)) || (MaxLength == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Limit = (MaxLength > kBoxWidth - 4) ? kBoxWidth - 4 : MaxLength;
  CHAR16 Entered[kBoxWidth];
  UINTN Count = 0;
  Box Frame = DrawBox(Title, LineCount, Lines, 2);
  UINTN FieldRow = Frame.Top + Frame.Rows;
  EFI_STATUS Status = EFI_SUCCESS;
  gST->ConOut->EnableCursor(gST->ConOut, TRUE);
  for (;;) {
    CHAR16 Shown[kBoxWidth];
    for (UINTN Index = 0; Index < Count; Index++) {
      Shown[Index] = Hidden ? L'*' : Entered[Index];
    }
    Shown[Count] = 0;
    PutRow(Frame.Left + 2, FieldRow, Shown, Limit + 1, kFieldAttribute);
    gST->ConOut->SetCursorPosition(gST->ConOut, Frame.Left + 2 + DisplayColumns(Shown, Count), FieldRow);
    EFI_INPUT_KEY Key = WaitKey();
    if (Key.ScanCode == SCAN_ESC) {
      Status = EFI_ABORTED;
      break;
    }
    if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      break;
    }
    if ((Key.UnicodeChar == CHAR_BACKSPACE) && (Count > 0)) {
      Count--;
    } else if ((Key.UnicodeChar >= L' ') && (Count < Limit)) {
      Entered[Count++] = Key.UnicodeChar;
    }
  }
  gST->ConOut->EnableCursor(gST->ConOut, FALSE);
  gST->ConOut->SetAttribute(gST->ConOut, EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK));
  *Length = 0;
  *Text = nullptr;
  if (!EFI_ERROR(Status) && (Count > 0)) {
    *Text = static_cast<CHAR16 *>(AllocateZeroPool((Count + 1) * sizeof(CHAR16)));
    if (*Text == nullptr) {
      Status = EFI_OUT_OF_RESOURCES;
    } else {
      CopyMem(*Text, Entered, Count * sizeof(CHAR16));
      *Length = static_cast<UINT16>(Count);
    }
  }
  ZeroMem(Entered, sizeof(Entered));
  return Status;
}

EFI_STATUS EFIAPI ShowMessage(CHAR16 *Title, UINT8 LineCount, CHAR16 **Lines, UINT8 ButtonCount, CHAR16 **Buttons,
                              UINT16, UINT64)
{
  if (((LineCount != 0) && (Lines == nullptr)) || ((ButtonCount != 0) && (Buttons == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }
  Box Frame = DrawBox(Title, LineCount, Lines, 2);
  CHAR16 Button[kBoxWidth] = {};
  if ((ButtonCount != 0) && (Buttons[0] != nullptr)) {
    StrCpyS(Button, ARRAY_SIZE(Button), u"[ "_c16);
    StrnCatS(Button, ARRAY_SIZE(Button), Buttons[0], ARRAY_SIZE(Button) - 5);
    StrCatS(Button, ARRAY_SIZE(Button), u" ]"_c16);
  }
  UINTN Width = DisplayColumns(Button, MAX_UINTN);
  PutRow(Frame.Left + 1 + (kBoxWidth - Width) / 2, Frame.Top + Frame.Rows, Button, Width, kFieldAttribute);
  for (;;) {
    EFI_INPUT_KEY Key = WaitKey();
    if ((Key.UnicodeChar == CHAR_CARRIAGE_RETURN) || (Key.ScanCode == SCAN_ESC)) {
      break;
    }
  }
  gST->ConOut->SetAttribute(gST->ConOut, EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK));
  return EFI_SUCCESS;
}

}  // namespace

constinit ZR_PROMPT_DIALOG_PROTOCOL gPrompt = {PromptForText, ShowMessage};

}  // namespace SetupPlatform
