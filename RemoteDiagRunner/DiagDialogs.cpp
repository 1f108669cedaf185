/** @file
  The dialog helpers of the remote diagnostics over the common library's
  dialog client: the run's own timer, its default-button rule, a two-line
  progress box and the four-line text entry.
**/

#include "RemoteDiagRunner.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Diag {
namespace {

/// Marks the explanatory lines of the text-entry box.
constexpr UINT32 kEntryLineAttribute = 0xFF414141;
constexpr UINT16 kEntryMaxLength = 255;

}  // namespace

CHAR16 *GetDiagString(EFI_STRING_ID Id)
{
  return GetHiiStringWithFallback(gStrings, Id);
}

EFI_STATUS ShowDiagProgressBox(CHAR16 *Title, CHAR16 **Lines, UINT8 Percent)
{
  constexpr UINTN kLines = 2;
  return ShowProgressLines(Title, Lines, kLines, Percent);
}

EFI_STATUS ShowDiagButtonBox(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, UINT8 ButtonMask, UINT8 DefaultMask,
                             UINT8 Timeout, UINT64 *Selection)
{
  return ShowTimedButtonMaskDialog(Title, Lines, LineCount, ButtonMask, DefaultMask, Timeout, Selection);
}

EFI_STATUS ShowDiagTextInput(CHAR16 *Title, CHAR16 **Lines, CHAR16 *Out, UINT16 *OutSize)
{
  if ((Title == nullptr) || (Lines == nullptr) || (Out == nullptr) || (OutSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  EFI_STATUS Status = GetDialogService(&Service);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  constexpr UINTN kLines = 4;
  ZR_DIALOG_LINE_ENTRY Entries[kLines] = {};
  ZR_DIALOG_LINE_ENTRY *List[kLines + 1] = {};
  for (UINTN Index = 0; Index < kLines; Index++) {
    Entries[Index].Attribute = (Index < kLines - 1) ? kEntryLineAttribute : 0;
    Entries[Index].Text = Lines[Index];
    List[Index] = &Entries[Index];
  }

  UINT16 Length = 0;
  CHAR16 *Entered = nullptr;
  Status = Service->ShowInputBox(Title, 0, List, nullptr, kEntryMaxLength, &Length, &Entered);
  ZeroMem(Out, kTextInputChars * sizeof(CHAR16));
  *OutSize = sizeof(CHAR16);
  // The text is kept terminated inside Out, whatever length the box reports.
  if (!EFI_ERROR(Status) && (Entered != nullptr) && (Length >= 1) && (Length <= kTextInputChars)) {
    UINTN Copy = (Length < kTextInputChars) ? Length : kTextInputChars - 1;
    UINTN Actual = 0;
    while ((Actual < Copy) && (Entered[Actual] != 0)) {
      Actual++;
    }
    CopyMem(Out, Entered, Actual * sizeof(CHAR16));
    *OutSize = static_cast<UINT16>((Actual + 1) * sizeof(CHAR16));
  }
  if (Entered != nullptr) {
    ZeroMem(Entered, StrnLenS(Entered, MAX_UINT16) * sizeof(CHAR16));
    FreePool(Entered);
  }
  if (Status == EFI_ABORTED) {
    return EFI_SUCCESS;  // ESC: no text
  }
  return Status;
}

BOOLEAN AskDiagYesNo(CHAR16 *Title, CHAR16 **Lines)
{
  UINT64 Selection = 0;
  EFI_STATUS Status = ShowDiagButtonBox(Title, Lines, 1, ZR_BUTTON_YES | ZR_BUTTON_NO, ZR_BUTTON_YES, 0, &Selection);
  return (Status == EFI_SUCCESS) && (Selection == ZR_BUTTON_YES);
}

}  // namespace Diag
