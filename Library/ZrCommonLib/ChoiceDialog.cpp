/** @file
  Choice dialogs that insist on a listed answer, and the standard buttons.
**/

#include "ButtonLabels.h"
#include "DialogLists.h"

extern "C" {
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiHiiServicesLib.h>
}

namespace Zr {

EFI_STATUS LocateDialogService(ZR_DIALOG_SERVICE_PROTOCOL **Service)
{
  return gBS->LocateProtocol(&gZrDialogServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(Service));
}

VOID DiscardPendingKeys()
{
  EFI_INPUT_KEY Key;
  while ((gST->ConIn != nullptr) && !EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &Key))) {}
}

namespace {

constinit EFI_HII_HANDLE gButtonLabels = nullptr;

struct StandardButton {
  UINT64 Bit;
  UINT16 LabelId;
};

/// Display order of the standard buttons.
constexpr StandardButton kStandardButtons[] = {
  {ZR_BUTTON_OK, STR_BUTTON_OK},       {ZR_BUTTON_YES, STR_BUTTON_YES},       {ZR_BUTTON_CONTINUE, STR_BUTTON_CONTINUE},
  {ZR_BUTTON_RETRY, STR_BUTTON_RETRY}, {ZR_BUTTON_CANCEL, STR_BUTTON_CANCEL}, {ZR_BUTTON_NO, STR_BUTTON_NO},
  {ZR_BUTTON_ABORT, STR_BUTTON_ABORT},
};

/// A dialog service that fails at once again and again is given up on
/// rather than spun on for ever.
constexpr UINTN kMaxFailedShows = 3;

BOOLEAN IsListed(ZR_DIALOG_BUTTON_ENTRY **Buttons, UINT64 Value)
{
  for (UINTN Index = 0; Buttons[Index] != nullptr; Index++) {
    if (Buttons[Index]->Value == Value) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

EFI_HII_HANDLE ButtonLabelPackage()
{
  if (gButtonLabels != nullptr) {
    return gButtonLabels;
  }
  PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(&gZrButtonLabelPackageGuid));
  if (Handles && (Handles[0] != nullptr)) {
    gButtonLabels = Handles[0];
    return gButtonLabels;
  }

  UINTN Size = BuildButtonLabelPackageList(gZrButtonLabelPackageGuid, MutableByteView());
  PoolPtr<UINT8> List = AllocateZeroed<UINT8>(Size);
  if (!List) {
    return nullptr;
  }
  BuildButtonLabelPackageList(gZrButtonLabelPackageGuid, MutableByteView(List.Get(), Size));
  EFI_HII_HANDLE Handle = nullptr;
  if (EFI_ERROR(gHiiDatabase->NewPackageList(gHiiDatabase, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Get()),
                                             nullptr, &Handle))) {
    return nullptr;
  }
  gButtonLabels = Handle;
  return gButtonLabels;
}

}  // namespace Zr

namespace {

/// ShowChoiceDialog with a timer of Timeout seconds (0: no timer).
EFI_STATUS ShowTimedChoiceDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount, ZR_DIALOG_BUTTON_ENTRY **Buttons,
                                 UINT16 DefaultButton, UINT8 Timeout, UINT64 *Selection)
{
  if ((Title == nullptr) || (Texts == nullptr) || (Buttons == nullptr) || (Selection == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  EFI_STATUS Status = Zr::LocateDialogService(&Service);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  Zr::DialogLines Lines(TextCount + 1, FALSE);
  if (!Lines.Valid() || EFI_ERROR(Lines.AddAll(Texts, TextCount)) || EFI_ERROR(Lines.Add(MutableText(u""_c16)))) {
    return EFI_OUT_OF_RESOURCES;
  }

  const UINT8 TimerOn = (Timeout != 0) ? 1 : 0;
  UINTN FailedShows = 0;
  for (;;) {
    Zr::DiscardPendingKeys();
    Status =
      Service->ShowChoiceBox(Title, 0, Lines.Entries(), Buttons, 0, 0, 1, DefaultButton, Selection, TimerOn, Timeout);
    if ((Status == EFI_TIMEOUT) || (Status == EFI_ABORTED)) {
      break;
    }
    if (Status == EFI_SUCCESS) {
      if (Zr::IsListed(Buttons, *Selection)) {
        break;
      }
      FailedShows = 0;  // the user answered; ask again
      continue;
    }
    if (++FailedShows >= Zr::kMaxFailedShows) {
      break;
    }
  }
  return Status;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ShowChoiceDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount,
                                              ZR_DIALOG_BUTTON_ENTRY **Buttons, UINT16 DefaultButton, UINT64 *Selection)
{
  constexpr UINT8 TimeoutSeconds = 30;
  return ShowTimedChoiceDialog(Title, Texts, TextCount, Buttons, DefaultButton, TimeoutSeconds, Selection);
}

extern "C" EFI_STATUS EFIAPI ShowButtonMaskDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount, UINT64 ButtonMask,
                                                  UINT64 *Selection)
{
  constexpr UINT8 TimeoutSeconds = 30;
  return ShowTimedButtonMaskDialog(Title, Texts, TextCount, ButtonMask, ZR_BUTTON_OK, TimeoutSeconds, Selection);
}

extern "C" EFI_STATUS EFIAPI ShowTimedButtonMaskDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount,
                                                       UINT64 ButtonMask, UINT64 DefaultMask, UINT8 Timeout,
                                                       UINT64 *Selection)
{
  EFI_HII_HANDLE Labels = Zr::ButtonLabelPackage();
  if (Labels == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  Zr::DialogButtons Buttons(Zr::CountOf(Zr::kStandardButtons), TRUE);
  if (!Buttons.Valid()) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT16 DefaultButton = 0;
  for (const Zr::StandardButton &Button : Zr::kStandardButtons) {
    if ((ButtonMask & Button.Bit) == 0) {
      continue;
    }
    if ((DefaultMask & Button.Bit) != 0) {
      DefaultButton = static_cast<UINT16>(*Buttons.Count());
    }
    // Platform language only: the labels exist in every language.
    Zr::PoolPtr<CHAR16> Label(HiiGetString(Labels, Button.LabelId, nullptr));
    if (!Label || EFI_ERROR(Buttons.Add(Label.Get()))) {
      return EFI_OUT_OF_RESOURCES;
    }
    Buttons.Entries()[*Buttons.Count() - 1]->Value = Button.Bit;
    Label.Release();
  }

  if (TextCount == 0) {
    return EFI_INVALID_PARAMETER;
  }
  return ShowTimedChoiceDialog(Title, Texts, TextCount, Buttons.Entries(), DefaultButton, Timeout, Selection);
}
