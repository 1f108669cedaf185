/** @file
  Keyboard input for the dialog stand-in.
**/

#include "Keys.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace Zr::Dialogs {
namespace {

constexpr UINTN kPollMs = 10;
constexpr CHAR16 kDelete = 0x7F;

struct ScanAction {
  UINT16 Scan;
  KeyAction Action;
};

constexpr ScanAction kScanActions[] = {
  {SCAN_LEFT, KeyAction::Left},        {SCAN_RIGHT, KeyAction::Right},        {SCAN_UP, KeyAction::Up},
  {SCAN_DOWN, KeyAction::Down},        {SCAN_HOME, KeyAction::Home},          {SCAN_END, KeyAction::End},
  {SCAN_PAGE_UP, KeyAction::PageUp},   {SCAN_PAGE_DOWN, KeyAction::PageDown}, {SCAN_ESC, KeyAction::Escape},
  {SCAN_DELETE, KeyAction::Backspace},
};

}  // namespace

KeyAction Classify(const EFI_INPUT_KEY &Key)
{
  if (Key.ScanCode != SCAN_NULL) {
    for (const ScanAction &Entry : kScanActions) {
      if (Entry.Scan == Key.ScanCode) {
        return Entry.Action;
      }
    }
    return KeyAction::None;
  }
  switch (Key.UnicodeChar) {
  case CHAR_CARRIAGE_RETURN:
  case CHAR_LINEFEED: return KeyAction::Enter;
  case CHAR_TAB: return KeyAction::NextButton;
  case CHAR_BACKSPACE:
  case kDelete: return KeyAction::Backspace;
  default: return (Key.UnicodeChar >= L' ') ? KeyAction::Character : KeyAction::None;
  }
}

BOOLEAN SameKey(const EFI_INPUT_KEY &Key, const EFI_INPUT_KEY &Wanted)
{
  if (Wanted.ScanCode != SCAN_NULL) {
    return Key.ScanCode == Wanted.ScanCode;
  }
  if ((Wanted.UnicodeChar == CHAR_CARRIAGE_RETURN) && (Classify(Key) == KeyAction::Enter)) {
    return TRUE;
  }
  return (Key.ScanCode == SCAN_NULL) && (Key.UnicodeChar == Wanted.UnicodeChar);
}

BOOLEAN WaitForKey(UINTN Milliseconds, EFI_INPUT_KEY *Key)
{
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *In = gST->ConIn;
  if (In == nullptr) {
    return FALSE;
  }
  for (UINTN Waited = 0; (Milliseconds == 0) || (Waited < Milliseconds); Waited += kPollMs) {
    if (!EFI_ERROR(In->ReadKeyStroke(In, Key))) {
      return TRUE;
    }
    gBS->Stall(kPollMs * 1000);
  }
  return FALSE;
}

}  // namespace Zr::Dialogs
