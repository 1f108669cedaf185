/** @file
  The setup driver's message boxes: texts from the message package list,
  a single button of value 0, no timer. A line whose text is missing ends
  the line list; the box is still shown with the lines before it.
**/

#include "ConfigForms.h"
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/DialogService.h>
}

namespace {

constexpr UINTN MaxMessageLines = 10;

EFI_STRING MessageText(UINT16 Id)
{
  return (gSetupMessageHiiHandle == nullptr) ? nullptr : GetHiiStringWithFallback(gSetupMessageHiiHandle, Id);
}

}  // namespace

EFI_STATUS ShowIdMessage(UINT16 TitleId, UINT16 ButtonId, UINTN LineCount, CONST UINT16 *LineIds)
{
  if ((LineCount == 0) || (LineCount > MaxMessageLines) || (LineIds == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Dialogs = nullptr;
  EFI_STATUS Status = GetDialogService(&Dialogs);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZR_DIALOG_LINE_ENTRY LineEntries[MaxMessageLines];
  ZR_DIALOG_LINE_ENTRY *Lines[MaxMessageLines + 1] = {};
  EFI_STRING Texts[MaxMessageLines] = {};
  ZeroMem(LineEntries, sizeof(LineEntries));
  UINTN Shown = 0;
  for (; Shown < LineCount; Shown++) {
    Texts[Shown] = MessageText(LineIds[Shown]);
    if (Texts[Shown] == nullptr) {
      break;
    }
    LineEntries[Shown].Text = Texts[Shown];
    Lines[Shown] = &LineEntries[Shown];
  }
  Zr::PoolPtr<CHAR16> Title(MessageText(TitleId));
  Zr::PoolPtr<CHAR16> Label(MessageText(ButtonId));
  if (!Label) {
    Status = EFI_NOT_FOUND;
  } else {
    ZR_DIALOG_BUTTON_ENTRY Button = {Label.Get(), 0};
    ZR_DIALOG_BUTTON_ENTRY *Buttons[2] = {&Button, nullptr};
    UINT64 Selection = 0;
    CHAR16 Empty[] = {0};
    Status = Dialogs->ShowMessageBox(Title ? Title.Get() : Empty, 0, Lines, Buttons, 0, 1, 0, 0, &Selection, 0, 0, 1);
  }
  for (UINTN Index = 0; Index < Shown; Index++) {
    FreePool(Texts[Index]);
  }
  return Status;
}
