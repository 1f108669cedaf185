/** @file
  One-button message boxes whose texts come from a package list named by
  its GUID, looked up anew on every call.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/HiiLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

/// A NULL-terminated pointer list that owns its entries and their texts.
template <typename Entry>
class OwnedList {
public:
  explicit OwnedList(UINTN Capacity) : mEntries(Zr::AllocateZeroed<Entry *>(Capacity + 1)), mCapacity(Capacity) {}
  ~OwnedList()
  {
    for (UINTN Index = 0; mEntries && (Index < mCount); Index++) {
      FreePool(mEntries[Index]->Text());
      FreePool(mEntries[Index]);
    }
  }
  OwnedList(const OwnedList &) = delete;
  OwnedList &operator=(const OwnedList &) = delete;

  BOOLEAN Valid() const { return static_cast<bool>(mEntries); }
  Entry **Entries() const { return mEntries.Get(); }

  /// Takes Text; FALSE (and Text freed) when it cannot be added.
  BOOLEAN Add(CHAR16 *Text, UINT64 Value = 0)
  {
    Zr::PoolPtr<CHAR16> Owned(Text);
    if (!Owned || (mCount >= mCapacity)) {
      return FALSE;
    }
    Entry *Item = static_cast<Entry *>(AllocateZeroPool(sizeof(Entry)));
    if (Item == nullptr) {
      return FALSE;
    }
    Item->Set(Owned.Release(), Value);
    mEntries[mCount++] = Item;
    return TRUE;
  }

private:
  Zr::PoolPtr<Entry *> mEntries;
  UINTN mCapacity;
  UINTN mCount = 0;
};

struct LineEntry : ZR_DIALOG_LINE_ENTRY {
  CHAR16 *Text() const { return ZR_DIALOG_LINE_ENTRY::Text; }
  VOID Set(CHAR16 *NewText, UINT64) { ZR_DIALOG_LINE_ENTRY::Text = NewText; }
};

struct ButtonEntry : ZR_DIALOG_BUTTON_ENTRY {
  CHAR16 *Text() const { return Label; }
  VOID Set(CHAR16 *NewText, UINT64 NewValue)
  {
    Label = NewText;
    Value = NewValue;
  }
};

static_assert(sizeof(LineEntry) == sizeof(ZR_DIALOG_LINE_ENTRY), "same layout as the dialog's line");
static_assert(sizeof(ButtonEntry) == sizeof(ZR_DIALOG_BUTTON_ENTRY), "same layout as the dialog's button");

}  // namespace

extern "C" CHAR16 *EFIAPI GetStringByPackageGuid(EFI_GUID *PackageListGuid, UINT16 Id)
{
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(PackageListGuid));
  if (!Handles || (Handles[0] == nullptr)) {
    return nullptr;
  }
  return GetHiiStringWithFallback(Handles[0], Id);
}

extern "C" EFI_STATUS EFIAPI MessageBoxByPackage(EFI_GUID *PackageListGuid, UINT16 TitleId, UINT8 TimerFlag,
                                                 UINT8 Timeout, UINT16 ButtonId, UINTN LineCount, ...)
{
  if ((PackageListGuid == nullptr) || (LineCount == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  EFI_STATUS Status = GetDialogService(&Service);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  OwnedList<LineEntry> Lines(LineCount);
  OwnedList<ButtonEntry> Buttons(1);
  if (!Lines.Valid() || !Buttons.Valid()) {
    return EFI_OUT_OF_RESOURCES;
  }
  Zr::PoolPtr<CHAR16> Title(GetStringByPackageGuid(PackageListGuid, TitleId));

  // Ids travel in full slots; only their low 16 bits are the string id.
  VA_LIST Ids;
  VA_START(Ids, LineCount);
  BOOLEAN LinesEnded = FALSE;
  for (UINTN Index = 0; Index < LineCount; Index++) {
    // EDK II's VA_ARG has two like branches; the analyzer misses the Microsoft-ABI VA_START.
    // NOLINTNEXTLINE(bugprone-branch-clone,clang-analyzer-valist.Uninitialized)
    auto Id = static_cast<UINT16>(VA_ARG(Ids, UINTN) & 0xFFFF);
    // A missing text ends the list: the box shows the lines before it.
    LinesEnded = LinesEnded || !Lines.Add(GetStringByPackageGuid(PackageListGuid, Id));
  }
  if (ButtonId == 0) {
    // EDK II's VA_ARG has two like branches; the analyzer misses the Microsoft-ABI VA_START.
    // NOLINTNEXTLINE(bugprone-branch-clone,clang-analyzer-valist.Uninitialized)
    ButtonId = static_cast<UINT16>(VA_ARG(Ids, UINTN) & 0xFFFF);
  }
  VA_END(Ids);
  if (!Buttons.Add(GetStringByPackageGuid(PackageListGuid, ButtonId), 0)) {
    return EFI_NOT_FOUND;
  }
  UINT64 Selection = 0;
  return Service->ShowMessageBox(Title.Get(), 0, reinterpret_cast<ZR_DIALOG_LINE_ENTRY **>(Lines.Entries()),
                                 reinterpret_cast<ZR_DIALOG_BUTTON_ENTRY **>(Buttons.Entries()), 0, 1, 0, 0, &Selection,
                                 TimerFlag, Timeout, 1);
}
