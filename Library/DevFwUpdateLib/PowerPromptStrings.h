/** @file
  The AC-prompt string package: built from a constant table, added for the
  prompt and removed after it.
**/

#ifndef DEV_FW_POWER_PROMPT_STRINGS_H_
#define DEV_FW_POWER_PROMPT_STRINGS_H_

#include <Zr/Cxx.h>

namespace DevFw {

/// Writes the HII package list (header, one string package per language,
/// end package) into Out when it fits; returns the bytes it needs.
UINTN BuildPowerPromptPackageList(CONST EFI_GUID &ListGuid, Zr::MutableByteView Out);

}  // namespace DevFw

#endif
