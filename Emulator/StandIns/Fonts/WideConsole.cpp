/** @file
  Two-column glyphs on the graphics console (see WideConsole.h).
**/

#include "WideConsole.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/MdeModuleHii.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/GraphicsOutput.h>
#include <Protocol/SimpleTextOut.h>
}

namespace Zr::Fonts {

namespace {

struct HookedConsole {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out;
  EFI_TEXT_STRING Original;
};

// The board has one display; a few more slots cost nothing.
constinit HookedConsole mConsoles[4] = {};
constinit const WideSet *mSet = nullptr;
constinit VOID *mRegistration = nullptr;

extern "C" EFI_STATUS EFIAPI MarkedOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CHAR16 *String)
{
  EFI_TEXT_STRING Original = nullptr;
  for (const auto &Console : mConsoles) {
    if (Console.Out == This) {
      Original = Console.Original;
    }
  }
  if (Original == nullptr) {
    return EFI_DEVICE_ERROR;
  }
  if (String == nullptr) {
    return Original(This, String);
  }
  UINTN Length = StrLen(String);
  BOOLEAN AnyWide = FALSE;
  for (UINTN Index = 0; (Index < Length) && !AnyWide; Index++) {
    AnyWide = mSet->Has(String[Index]);
  }
  if (!AnyWide) {
    return Original(This, String);
  }
  UINTN Capacity = MarkedCapacity(Length);
  auto Marked = AllocateZeroed<CHAR16>(Capacity);
  BOOLEAN Wide = (This->Mode->Attribute & EFI_WIDE_ATTRIBUTE) != 0;
  if (!Marked || !MarkWideRuns(Span<CONST CHAR16>(String, Length), *mSet, Wide, Span<CHAR16>(Marked.Get(), Capacity))) {
    // Unmarked text still shows, only its cells overlap.
    return Original(This, String);
  }
  return Original(This, Marked.Get());
}

VOID HookIfGraphicsConsole(EFI_HANDLE Handle)
{
  VOID *Interface = nullptr;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = nullptr;
  // The graphics console sits on the display's own handle; the console
  // splitter's handle (which feeds the serial terminal too) has no device path.
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiGraphicsOutputProtocolGuid, &Interface)) ||
      EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &Interface)) ||
      EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiSimpleTextOutProtocolGuid, reinterpret_cast<VOID **>(&Out)))) {
    return;
  }
  for (const auto &Console : mConsoles) {
    if (Console.Out == Out) {
      return;
    }
  }
  for (auto &Console : mConsoles) {
    if (Console.Out == nullptr) {
      Console = {Out, Out->OutputString};
      Out->OutputString = MarkedOutputString;
      DEBUG((DEBUG_INFO, "ZR-FONT wide runs marked on a graphics console\n"));
      return;
    }
  }
}

extern "C" VOID EFIAPI OnTextOut(EFI_EVENT, VOID *)
{
  for (;;) {
    EFI_HANDLE Handle = nullptr;
    UINTN Size = sizeof(Handle);
    if (EFI_ERROR(gBS->LocateHandle(ByRegisterNotify, nullptr, mRegistration, &Size, &Handle))) {
      return;
    }
    HookIfGraphicsConsole(Handle);
  }
}

}  // namespace

BOOLEAN MarkWideRuns(Span<CONST CHAR16> Text, const WideSet &Set, BOOLEAN Wide, Span<CHAR16> Out)
{
  if (Out.Size() < MarkedCapacity(Text.Size())) {
    return FALSE;
  }
  UINTN At = 0;
  // Only a run opened here is closed here: a caller's own marks stand.
  BOOLEAN Opened = FALSE;
  for (CHAR16 Char : Text) {
    if ((Char == WIDE_CHAR) || (Char == NARROW_CHAR)) {
      Wide = (Char == WIDE_CHAR);
      Opened = FALSE;
    } else if (Set.Has(Char) && !Wide) {
      Out[At++] = WIDE_CHAR;
      Wide = TRUE;
      Opened = TRUE;
    } else if (!Set.Has(Char) && Opened) {
      Out[At++] = NARROW_CHAR;
      Wide = FALSE;
      Opened = FALSE;
    }
    Out[At++] = Char;
  }
  if (Opened) {
    Out[At++] = NARROW_CHAR;
  }
  Out[At] = 0;
  return TRUE;
}

EFI_STATUS MarkWideRunsOnGraphicsConsoles(const WideSet *Set)
{
  mSet = Set;
  EFI_EVENT Event =
    EfiCreateProtocolNotifyEvent(&gEfiSimpleTextOutProtocolGuid, TPL_CALLBACK, OnTextOut, nullptr, &mRegistration);
  return (Event == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

}  // namespace Zr::Fonts
