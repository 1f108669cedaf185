/** @file
  The boxes of the dialog stand-in: a box is planned from its contents,
  drawn, driven by keys and cleared again.
**/

#ifndef ZR_STANDINS_DIALOGS_BOXES_H_
#define ZR_STANDINS_DIALOGS_BOXES_H_

#include "Layout.h"

namespace Zr::Dialogs {

/// Buttons in Spec.ButtonLengths order; EFI_SUCCESS with the chosen button,
/// EFI_TIMEOUT with Default when Seconds (0: no timer) ran out untouched,
/// EFI_ABORTED on ESC.
EFI_STATUS RunButtonBox(BoxSpec Spec, Span<CONST CHAR16 * CONST> Labels, UINTN Default, UINTN Seconds, UINTN *Chosen);

/// Draws Spec with one bar per label at Percents and returns; the box stays
/// until the next box replaces it.
EFI_STATUS DrawProgressBox(const BoxSpec &Spec, Span<CONST UINT8> Percents);

/// What an input box accepts.
struct FieldRules {
  UINTN MaxLength;
  BOOLEAN DigitsOnly;
};

/// Lets the user type into Buffer (MaxLength + 1 characters). EFI_SUCCESS
/// on Enter with Length set, EFI_ABORTED on ESC. Check, when given, judges
/// an entry: TRUE ends the box, FALSE shows Rejected and clears the field.
using EntryCheck = BOOLEAN (*)(CONST CHAR16 *Text, UINTN Length, VOID *Context);
EFI_STATUS RunInputBox(BoxSpec Spec, FieldRules Rules, CHAR16 *Buffer, UINTN *Length, EntryCheck Check = nullptr,
                       VOID *Context = nullptr, CONST CHAR16 *Rejected = nullptr);

/// A list with Up/Down; EFI_SUCCESS with the chosen entry, EFI_ABORTED on ESC.
EFI_STATUS RunListBox(BoxSpec Spec, UINTN Initial, UINTN *Chosen);

/// Waits until one of Keys (any key when empty) is pressed; Index tells which.
EFI_STATUS RunKeyWaitBox(const BoxSpec &Spec, Span<CONST EFI_INPUT_KEY> Keys, UINTN *Index);

}  // namespace Zr::Dialogs

#endif
