/** @file
  The key waits after a POST-error dialog. They run at TPL_APPLICATION so
  that the console can deliver keys, and restore the caller's level.
**/

#include "PostError.h"

#include <Zr/Tpl.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace PostError {
namespace {

constexpr CHAR16 kEnter = 0x000D;
constexpr UINT16 kScanF2 = 0x000C;
constexpr UINTN kPollStallUs = 1000;

enum class Key { None, Enter, F2, Other };

Key ReadKey()
{
  EFI_INPUT_KEY Input = {};
  if ((gST->ConIn == nullptr) || EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &Input))) {
    return Key::None;
  }
  if (Input.UnicodeChar == kEnter) {
    return Key::Enter;
  }
  if ((Input.ScanCode == kScanF2) && (Input.UnicodeChar == 0)) {
    return Key::F2;
  }
  return Key::Other;
}

}  // namespace

BOOLEAN WaitForEnter(UINT32 TimeoutMs)
{
  Zr::ApplicationTplScope Application;
  for (UINT32 Elapsed = 0; (TimeoutMs == 0) || (Elapsed < TimeoutMs);) {
    if (ReadKey() == Key::Enter) {
      return TRUE;
    }
    if (TimeoutMs != 0) {
      gBS->Stall(kPollStallUs);
      Elapsed++;
    }
  }
  return FALSE;
}

BOOLEAN WaitForEnterOrF2()
{
  Zr::ApplicationTplScope Application;
  for (;;) {
    switch (ReadKey()) {
    case Key::Enter: return FALSE;
    case Key::F2: return TRUE;
    default: break;
    }
  }
}

}  // namespace PostError
