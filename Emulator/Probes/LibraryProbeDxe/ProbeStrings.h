/** @file
  The string ids of the library probe's package (LibraryProbeDxe.uni).

  The build keeps only the strings that a source names through
  STRING_TOKEN(); every id the probe uses is named here once.
**/

#ifndef ZR_PROBE_LIBRARY_STRINGS_H_
#define ZR_PROBE_LIBRARY_STRINGS_H_

#include <Uefi.h>

namespace Zr::Probe::Strings {

constexpr EFI_STRING_ID MessageTitle = STRING_TOKEN(STR_PROBE_MESSAGE_TITLE);
constexpr EFI_STRING_ID MessageLine1 = STRING_TOKEN(STR_PROBE_MESSAGE_LINE1);
constexpr EFI_STRING_ID MessageLine2 = STRING_TOKEN(STR_PROBE_MESSAGE_LINE2);
constexpr EFI_STRING_ID ButtonContinue = STRING_TOKEN(STR_PROBE_BUTTON_CONTINUE);
constexpr EFI_STRING_ID ButtonStop = STRING_TOKEN(STR_PROBE_BUTTON_STOP);
constexpr EFI_STRING_ID ProgressTitle = STRING_TOKEN(STR_PROBE_PROGRESS_TITLE);
constexpr EFI_STRING_ID ProgressLine1 = STRING_TOKEN(STR_PROBE_PROGRESS_LINE1);
constexpr EFI_STRING_ID ProgressLine2 = STRING_TOKEN(STR_PROBE_PROGRESS_LINE2);
constexpr EFI_STRING_ID ProgressLine3 = STRING_TOKEN(STR_PROBE_PROGRESS_LINE3);
constexpr EFI_STRING_ID ConfirmTitle = STRING_TOKEN(STR_PROBE_CONFIRM_TITLE);
constexpr EFI_STRING_ID ConfirmLine1 = STRING_TOKEN(STR_PROBE_CONFIRM_LINE1);
constexpr EFI_STRING_ID ConfirmLine2 = STRING_TOKEN(STR_PROBE_CONFIRM_LINE2);
constexpr EFI_STRING_ID ConfirmPrompt = STRING_TOKEN(STR_PROBE_CONFIRM_PROMPT);
constexpr EFI_STRING_ID MaskTitle = STRING_TOKEN(STR_PROBE_MASK_TITLE);
constexpr EFI_STRING_ID MaskLine = STRING_TOKEN(STR_PROBE_MASK_LINE);

}  // namespace Zr::Probe::Strings

#endif
