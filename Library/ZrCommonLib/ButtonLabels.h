/** @file
  The string package of the standard button labels, one per language.
**/

#ifndef ZR_COMMON_BUTTON_LABELS_H_
#define ZR_COMMON_BUTTON_LABELS_H_

#include <Zr/Cxx.h>

namespace Zr {

/// String ids of the button-label package; id 1 is the language name.
enum ButtonLabelId : UINT16 {
  STR_BUTTON_LANGUAGE = 1,
  STR_BUTTON_OK = 2,
  STR_BUTTON_CANCEL = 3,
  STR_BUTTON_YES = 4,
  STR_BUTTON_NO = 5,
  STR_BUTTON_RETRY = 6,
  STR_BUTTON_ABORT = 7,
  STR_BUTTON_CONTINUE = 8,
};

/// Writes the whole HII package list (header, one string package per
/// language, end package) into Out when it fits; returns the bytes it needs.
UINTN BuildButtonLabelPackageList(const EFI_GUID &ListGuid, MutableByteView Out);

}  // namespace Zr

#endif
