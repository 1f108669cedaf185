/** @file
  Library probe: localized strings and the dialog client.
**/

#include "Probe.h"
#include "ProbeStrings.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Zr::Probe {
namespace {

constexpr UINTN kProgressStepMs = 150;

/// Module strings fetched together; Complete() when every one was found.
template <UINTN Count>
class ModuleTexts {
public:
  explicit ModuleTexts(const EFI_STRING_ID (&Ids)[Count])
  {
    for (UINTN Index = 0; Index < Count; Index++) {
      mOwned[Index] = PoolPtr<CHAR16>(GetModuleString(Ids[Index]));
      mTexts[Index] = mOwned[Index].Get();
    }
  }
  BOOLEAN Complete() const
  {
    for (CHAR16 *Text : mTexts) {
      if (Text == nullptr) {
        return FALSE;
      }
    }
    return TRUE;
  }
  CHAR16 **Texts() { return mTexts; }
  CHAR16 *operator[](UINTN Index) const { return mTexts[Index]; }

private:
  PoolPtr<CHAR16> mOwned[Count];
  CHAR16 *mTexts[Count] = {};
};

}  // namespace

VOID CheckHiiPackage(ProbeContext &Context, CheckResult &Result)
{
  EFI_HII_HANDLE Handle = HiiAddPackages(&gEfiCallerIdGuid, Context.ImageHandle, LibraryProbeDxeStrings, nullptr);
  PoolPtr<CHAR16> Title(GetModuleString(Strings::MessageTitle));
  PoolPtr<CHAR8> Language;
  GetEfiGlobalVariable2(MutableText(u"PlatformLang"_c16), Language.VoidSlot(), nullptr);
  Result.Set((Handle != nullptr) && Title, "handle=%p title=%a lang=%a", Handle, Title ? "found" : "missing",
             Language ? Language.Get() : "unset");
}

VOID CheckMessageBox(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  UINT64 Selection = MAX_UINT64;
  // Ids travel in full slots.
  EFI_STATUS Status =
    MessageBoxByIds(Strings::MessageTitle, 2, 2, 0, &Selection, 0, 0, 0, static_cast<UINTN>(Strings::MessageLine1),
                    static_cast<UINTN>(Strings::MessageLine2), static_cast<UINTN>(Strings::ButtonContinue),
                    static_cast<UINTN>(Strings::ButtonStop));
  Result.Set((Status == EFI_SUCCESS) && (Selection < 2), "status=%r selection=%ld", Status, Selection);
}

VOID CheckProgress(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  constexpr EFI_STRING_ID Ids[] = {Strings::ProgressTitle, Strings::ProgressLine1, Strings::ProgressLine2,
                                   Strings::ProgressLine3};
  ModuleTexts Texts(Ids);
  if (!Texts.Complete()) {
    Result.Set(FALSE, "texts missing");
    return;
  }
  EFI_STATUS Status = EFI_SUCCESS;
  UINTN Percent = 0;
  for (; Percent <= 100; Percent += 10) {
    Status = ShowProgress(Texts[0], Texts.Texts() + 1, static_cast<UINT8>(Percent));
    if (EFI_ERROR(Status)) {
      break;
    }
    gBS->Stall(kProgressStepMs * 1000);
  }
  Result.Set(!EFI_ERROR(Status), "status=%r reached=%d", Status, (Percent > 100) ? 100 : Percent);
}

VOID CheckConfirmCode(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  BOOLEAN Confirmed =
    ConfirmWithCode(FALSE, Strings::ConfirmTitle, Strings::ConfirmPrompt, 0, 0, 2,
                    static_cast<UINTN>(Strings::ConfirmLine1), static_cast<UINTN>(Strings::ConfirmLine2));
  Result.Set(Confirmed, "confirmed=%d", Confirmed);
}

VOID CheckButtonMask(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  constexpr EFI_STRING_ID Ids[] = {Strings::MaskTitle, Strings::MaskLine};
  ModuleTexts Texts(Ids);
  if (!Texts.Complete()) {
    Result.Set(FALSE, "texts missing");
    return;
  }
  constexpr UINT64 Mask = ZR_BUTTON_OK | ZR_BUTTON_CONTINUE;
  UINT64 Selection = 0;
  EFI_STATUS Status = ShowButtonMaskDialog(Texts[0], Texts.Texts() + 1, 1, Mask, &Selection);
  BOOLEAN Listed = (Selection == ZR_BUTTON_OK) || (Selection == ZR_BUTTON_CONTINUE);
  Result.Set((Status == EFI_SUCCESS) && Listed, "status=%r selection=%ld", Status, Selection);
}

}  // namespace Zr::Probe
