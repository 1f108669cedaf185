/** @file
  The update manager's screens: the progress screen (title, the caller's
  lines, both versions, a bar with the percentage) and the error screen.
  Texts come from the caller's string package. The screen is cleared only
  when another update's screen begins, so the bar moves without flicker.
**/

#include <Zr/Cxx.h>

#include "UpdateManager.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

namespace {

// Draws the update screens on the text console at fixed rows. Both entry points call BeginScreen
// first, which clears the console only when the package or title differs from what is remembered
// as shown, and then print their lines over what is there. The remembered package, title and flag
// are shared by both, so an error screen also decides how the next progress call begins. Strings
// fetched through Text are pool buffers that the caller frees after use.
constexpr UINTN kBarWidth = 50;
constexpr UINTN kLeft = 4;

constinit EFI_GUID mShownPackage = {};
constinit UINT16 mShownTitle = 0;
constinit BOOLEAN mShowing = FALSE;

/// The caller's string Id, or an empty text (pool).
CHAR16 *Text(EFI_GUID *PackageGuid, UINT16 Id)
{
  CHAR16 *Result = nullptr;
  EFI_HII_HANDLE *Handles = (Id != 0) ? HiiGetHiiHandles(PackageGuid) : nullptr;
  if (Handles != nullptr) {
    if (Handles[0] != nullptr) {
      Result = HiiGetString(Handles[0], Id, nullptr);
    }
    FreePool(Handles);
  }
  return (Result != nullptr) ? Result : static_cast<CHAR16 *>(AllocateZeroPool(sizeof(CHAR16)));
}

VOID At(UINTN Row, CONST CHAR16 *Line)
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = gST->ConOut;
  Out->SetCursorPosition(Out, kLeft, Row);
  Out->OutputString(Out, const_cast<CHAR16 *>(Line));
}

/// A new screen for another package or title.
VOID BeginScreen(EFI_GUID *PackageGuid, UINT16 TitleId, UINTN Attribute)
{
  // Repeated progress calls for one update leave here, and the colours and the hidden cursor set
  // earlier stay in force.
  if (mShowing && CompareGuid(&mShownPackage, PackageGuid) && (mShownTitle == TitleId)) {
    return;
  }
  CopyGuid(&mShownPackage, PackageGuid);
  mShownTitle = TitleId;
  mShowing = TRUE;
  gST->ConOut->SetAttribute(gST->ConOut, Attribute);
  gST->ConOut->ClearScreen(gST->ConOut);
  gST->ConOut->EnableCursor(gST->ConOut, FALSE);
}

}  // namespace

EFI_STATUS EFIAPI ShowUpdateProgress(EFI_GUID *PackageGuid, UINT16 Line1, UINT16 Line2, UINT16 Line3, UINT16 TitleId,
                                     CHAR16 *CurrentVersionText, CHAR16 *NewVersionText, UINT8 Percent, UINT8 Flag)
{
  if ((PackageGuid == nullptr) || (gST->ConOut == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // A value above 100 is shown as 100, which also keeps the bar within its width.
  UINTN Shown = MIN(Percent, 100u);
  BeginScreen(PackageGuid, TitleId, EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE));
  CHAR16 *Title = Text(PackageGuid, TitleId);
  At(2, Title);
  const UINT16 Lines[] = {Line1, Line2, Line3};
  for (UINTN Index = 0; Index < Zr::CountOf(Lines); Index++) {
    CHAR16 *Line = Text(PackageGuid, Lines[Index]);
    At(4 + Index, Line);
    FreePool(Line);
  }
  CHAR16 Row[120];
  if ((CurrentVersionText != nullptr) || (NewVersionText != nullptr)) {
    // UnicodeSPrint takes the buffer size in bytes and cuts off longer text, so long version
    // strings cannot overrun Row.
    UnicodeSPrint(Row, sizeof Row, u"Current version: %-20s New version: %s"_c16,
                  (CurrentVersionText != nullptr) ? CurrentVersionText : u"-"_c16,
                  (NewVersionText != nullptr) ? NewVersionText : u"-"_c16);
    At(8, Row);
  }
  CHAR16 Bar[kBarWidth + 1];
  for (UINTN Index = 0; Index < kBarWidth; Index++) {
    // The division rounds down: 37 percent gives 37 * 50 / 100 = 18 marks and 32 dots, and the bar
    // is full only at 100.
    Bar[Index] = (Index < Shown * kBarWidth / 100) ? L'#' : L'.';
  }
  Bar[kBarWidth] = 0;
  // The number is padded to three places, so each redraw has the same length and covers the
  // previous row without a clear.
  UnicodeSPrint(Row, sizeof Row, u"[%s] %3u %%"_c16, Bar, (UINT32)Shown);
  At(10, Row);
  At(12, (Flag != 0) ? u"Restoring the known-good firmware. Do not turn the computer off."_c16
                     : u"Updating the firmware. Do not turn the computer off."_c16);
  DEBUG((DEBUG_INFO, "ZR-UPDATE progress %s %u%%\n", Title, (UINT32)Shown));
  FreePool(Title);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowUpdateError(EFI_GUID *PackageGuid, UINT16 Line1, UINT16 Line2, UINT16 Line3, UINT16,
                                  UINT16 TitleId, UINT16 InfoStringId)
{
  if ((PackageGuid == nullptr) || (gST->ConOut == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // Forces a clear even when the progress screen of the same package and title is up; otherwise
  // BeginScreen would return early and the red background would not be set.
  mShowing = FALSE;
  BeginScreen(PackageGuid, TitleId, EFI_TEXT_ATTR(EFI_WHITE, EFI_RED));
  CHAR16 *Title = Text(PackageGuid, TitleId);
  At(2, Title);
  const UINT16 Lines[] = {Line1, Line2, Line3};
  for (UINTN Index = 0; Index < Zr::CountOf(Lines); Index++) {
    CHAR16 *Line = Text(PackageGuid, Lines[Index]);
    At(4 + Index, Line);
    FreePool(Line);
  }
  CHAR16 *Info = Text(PackageGuid, InfoStringId);
  At(8, Info);
  At(10, u"The firmware was not changed."_c16);
  DEBUG((DEBUG_INFO, "ZR-UPDATE error %s\n", Info));
  FreePool(Info);
  FreePool(Title);
  mShowing = FALSE;  // the next screen starts anew
  return EFI_SUCCESS;
}
