/** @file
  Message boxes described by string ids.
**/

#include "DialogLists.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace {
constinit ZR_DIALOG_SERVICE_PROTOCOL *gDialogService = nullptr;
}

extern "C" EFI_STATUS EFIAPI GetDialogService(ZR_DIALOG_SERVICE_PROTOCOL **Service)
{
  if (gDialogService == nullptr) {
    VOID *Interface = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(&gZrDialogServiceProtocolGuid, nullptr, &Interface))) {
      return EFI_NOT_FOUND;
    }
    gDialogService = static_cast<ZR_DIALOG_SERVICE_PROTOCOL *>(Interface);
  }
  *Service = gDialogService;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI ShowMessageBoxByIds(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount,
                                                 UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag,
                                                 UINT16 Timeout, UINT8 ExtraFlag, VA_LIST Ids)
{
  if ((LineCount == 0) || (ButtonCount == 0) || (Selection == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  EFI_STATUS Status = GetDialogService(&Service);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  Zr::DialogLines Lines(LineCount, TRUE);
  Zr::DialogButtons Buttons(ButtonCount, TRUE);
  if (!Lines.Valid() || !Buttons.Valid()) {
    return EFI_OUT_OF_RESOURCES;
  }
  Zr::PoolPtr<CHAR16> Title(GetModuleString(TitleId));

  // Ids travel in full slots; only their low 16 bits are the string id.
  for (UINTN Index = 0; Index < LineCount; Index++) {
    // EDK II's VA_ARG has two like branches; the analyzer misses the Microsoft-ABI VA_START.
    // NOLINTNEXTLINE(bugprone-branch-clone,clang-analyzer-valist.Uninitialized)
    auto Id = static_cast<EFI_STRING_ID>(VA_ARG(Ids, UINTN) & 0xFFFF);
    Status = AppendDialogLine(Lines.Entries(), Lines.Count(), Id, Lines.Capacity());
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  for (UINTN Index = 0; Index < ButtonCount; Index++) {
    // EDK II's VA_ARG has two like branches; the analyzer misses the Microsoft-ABI VA_START.
    // NOLINTNEXTLINE(bugprone-branch-clone,clang-analyzer-valist.Uninitialized)
    auto Id = static_cast<EFI_STRING_ID>(VA_ARG(Ids, UINTN) & 0xFFFF);
    Status = AppendDialogButton(Buttons.Entries(), Buttons.Count(), Id, Index, Buttons.Capacity());
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }

  return Service->ShowMessageBox(Title.Get(), 0, Lines.Entries(), Buttons.Entries(), 0, 1, 0, DefaultButton, Selection,
                                 TimerFlag, Timeout, ExtraFlag);
}

extern "C" EFI_STATUS EFIAPI MessageBoxByIds(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount,
                                             UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT8 Timeout,
                                             UINT8 ExtraFlag, ...)
{
  VA_LIST Ids;
  VA_START(Ids, ExtraFlag);
  EFI_STATUS Status =
    ShowMessageBoxByIds(TitleId, LineCount, ButtonCount, DefaultButton, Selection, TimerFlag, Timeout, ExtraFlag, Ids);
  VA_END(Ids);
  return Status;
}

extern "C" EFI_STATUS EFIAPI MessageBoxByIdsLongTimeout(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount,
                                                        UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag,
                                                        UINT16 Timeout, UINT8 ExtraFlag, ...)
{
  VA_LIST Ids;
  VA_START(Ids, ExtraFlag);
  EFI_STATUS Status =
    ShowMessageBoxByIds(TitleId, LineCount, ButtonCount, DefaultButton, Selection, TimerFlag, Timeout, ExtraFlag, Ids);
  VA_END(Ids);
  return Status;
}

extern "C" EFI_STATUS EFIAPI MessageBoxByIdsFixedFlag(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount,
                                                      UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag,
                                                      UINT8 Timeout, ...)
{
  VA_LIST Ids;
  VA_START(Ids, Timeout);
  EFI_STATUS Status =
    ShowMessageBoxByIds(TitleId, LineCount, ButtonCount, DefaultButton, Selection, TimerFlag, Timeout, 1, Ids);
  VA_END(Ids);
  return Status;
}
