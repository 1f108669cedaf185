/** @file
  Keyboard input for the dialog stand-in: what a key means to a box, and
  waiting for one with a time limit.
**/

#ifndef ZR_STANDINS_DIALOGS_KEYS_H_
#define ZR_STANDINS_DIALOGS_KEYS_H_

#include <Zr/Cxx.h>

namespace Zr::Dialogs {

enum class KeyAction : UINT8 {
  None,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  NextButton,  ///< Tab
  Enter,
  Escape,
  Backspace,
  Character,  ///< a printable character
};

/// What Key asks of a box. Terminals send Enter as CR or LF and Backspace as
/// BS or DEL; both forms count.
KeyAction Classify(const EFI_INPUT_KEY &Key);

/// TRUE when Key is the same key as Wanted (scan code and character).
BOOLEAN SameKey(const EFI_INPUT_KEY &Key, const EFI_INPUT_KEY &Wanted);

/// Waits at most Milliseconds (0: without limit) for a key. Polls, so that
/// it also works when the caller runs above TPL_APPLICATION.
BOOLEAN WaitForKey(UINTN Milliseconds, EFI_INPUT_KEY *Key);

}  // namespace Zr::Dialogs

#endif
