/** @file
  The progress box: its lines and one bar, redrawn by calling again.
**/

#include "DialogLists.h"

extern "C" EFI_STATUS EFIAPI ShowProgress(CHAR16 *Title, CHAR16 **Lines, UINT8 Percent)
{
  constexpr UINTN LineCount = 3;
  return ShowProgressLines(Title, Lines, LineCount, Percent);
}

extern "C" EFI_STATUS EFIAPI ShowProgressLines(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, UINT8 Percent)
{
  if ((Title == nullptr) || (Lines == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  EFI_STATUS Status = Zr::LocateDialogService(&Service);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  Zr::DialogLines Entries(LineCount, FALSE);
  if (!Entries.Valid() || EFI_ERROR(Entries.AddAll(Lines, LineCount))) {
    return EFI_OUT_OF_RESOURCES;
  }

  Zr::PoolPtr<ZR_DIALOG_PROGRESS_ITEM> Bar = Zr::AllocateZeroed<ZR_DIALOG_PROGRESS_ITEM>();
  if (!Bar) {
    return EFI_OUT_OF_RESOURCES;
  }
  Bar->Kind = 0;
  Bar->Text = MutableText(u""_c16);
  Bar->Percent = Percent;
  ZR_DIALOG_PROGRESS_ITEM *Items[] = {Bar.Get(), nullptr};

  return Service->ShowDialog(Title, 0, Entries.Entries(), Items);
}
