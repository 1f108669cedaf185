/** @file
  The retype-a-code confirmation.
**/

#include "DialogLists.h"
#include <Zr/Scopes.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ConfirmDialog.h>
}

namespace {

/// A pool array of pool strings, all freed together.
class StringList {
public:
  explicit StringList(UINTN Capacity) : mTexts(Zr::AllocateZeroed<CHAR16 *>(Capacity + 1)), mCapacity(Capacity) {}
  ~StringList()
  {
    for (UINTN Index = 0; mTexts && (Index < mCount); Index++) {
      FreeAndNull(reinterpret_cast<VOID **>(&mTexts[Index]));
    }
  }
  StringList(const StringList &) = delete;
  StringList &operator=(const StringList &) = delete;

  BOOLEAN Valid() const { return static_cast<bool>(mTexts); }
  EFI_STATUS Append(EFI_STRING_ID Id) { return AppendModuleString(mTexts.Get(), &mCount, Id, mCapacity); }
  CHAR16 **Texts() const { return mTexts.Get(); }

private:
  Zr::PoolPtr<CHAR16 *> mTexts;
  UINTN mCount = 0;
  UINTN mCapacity;
};

}  // namespace

extern "C" BOOLEAN EFIAPI ConfirmWithCode(BOOLEAN BypassInManufacturing, EFI_STRING_ID TitleId, EFI_STRING_ID PromptId,
                                          UINT64 Option, UINT8 Flag, UINTN LineCount, ...)
{
  if (LineCount == 0) {
    return FALSE;
  }
  if (BypassInManufacturing && InManufacturingMode()) {
    return TRUE;
  }

  ZR_CONFIRM_DIALOG_PROTOCOL *Confirm = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrConfirmDialogProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Confirm)))) {
    return FALSE;
  }
  StringList Lines(LineCount);
  if (!Lines.Valid()) {
    return FALSE;
  }

  Zr::PoolPtr<CHAR16> Title(GetModuleString(TitleId));
  Zr::PoolPtr<CHAR16> Prompt(GetModuleString(PromptId));
  VA_LIST Ids;
  VA_START(Ids, LineCount);
  EFI_STATUS Status = EFI_SUCCESS;
  for (UINTN Index = 0; (Index < LineCount) && !EFI_ERROR(Status); Index++) {
    // EDK II's VA_ARG has two like branches; the analyzer misses the Microsoft-ABI VA_START.
    // NOLINTNEXTLINE(bugprone-branch-clone,clang-analyzer-valist.Uninitialized)
    Status = Lines.Append(static_cast<EFI_STRING_ID>(VA_ARG(Ids, UINTN) & 0xFFFF));
  }
  VA_END(Ids);
  if (EFI_ERROR(Status)) {
    return FALSE;
  }

  constexpr UINTN Digits = 4;
  Zr::ConsoleDialogScope Bracket;
  Status =
    Confirm->ConfirmWithRandomCode(Title.Get(), Lines.Texts(), LineCount, Prompt.Get(), Digits, 1, 0, Option, Flag, 1);
  return Status == EFI_SUCCESS;
}
