/** @file
  Owners of the line and button lists that the dialog client builds.
**/

#ifndef ZR_COMMON_DIALOG_LISTS_H_
#define ZR_COMMON_DIALOG_LISTS_H_

#include <Zr/Pool.h>

extern "C" {
#include <Library/ZrCommonLib.h>
}

namespace Zr {

/// A NULL-terminated array of Capacity entry pointers. Owns the array, each
/// entry and, when OwnsTexts, the text of each entry.
template <typename Entry>
class DialogList {
public:
  DialogList(UINTN Capacity, BOOLEAN OwnsTexts)
    : mEntries(AllocateZeroed<Entry *>(Capacity + 1)), mCapacity(Capacity), mOwnsTexts(OwnsTexts)
  {}
  ~DialogList()
  {
    if (!mEntries) {
      return;
    }
    for (UINTN Index = 0; Index < mCount; Index++) {
      Entry *Item = mEntries[Index];
      if (Item == nullptr) {
        continue;
      }
      if (mOwnsTexts) {
        VOID *Text = TextOf(*Item);
        FreeAndNull(&Text);
      }
      FreePool(Item);
    }
  }
  DialogList(const DialogList &) = delete;
  DialogList &operator=(const DialogList &) = delete;

  BOOLEAN Valid() const { return static_cast<bool>(mEntries); }
  Entry **Entries() const { return mEntries.Get(); }
  UINTN *Count() { return &mCount; }
  UINTN Capacity() const { return mCapacity; }

  /// Adds an entry that shows Text (not owned, unless this list owns texts).
  EFI_STATUS Add(CHAR16 *Text)
  {
    if (mCount >= mCapacity) {
      return EFI_OUT_OF_RESOURCES;
    }
    Entry *Item = static_cast<Entry *>(AllocateZeroPool(sizeof(Entry)));
    if (Item == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    SetText(*Item, Text);
    mEntries[mCount++] = Item;
    return EFI_SUCCESS;
  }

  /// Adds an entry for each of Count texts.
  EFI_STATUS AddAll(CHAR16 **Texts, UINTN Count)
  {
    for (UINTN Index = 0; Index < Count; Index++) {
      EFI_STATUS Status = Add(Texts[Index]);
      if (EFI_ERROR(Status)) {
        return Status;
      }
    }
    return EFI_SUCCESS;
  }

private:
  // Entries are packed: their text pointer is read and written by value,
  // never through a reference, which would be misaligned.
  static CHAR16 *TextOf(const ZR_DIALOG_LINE_ENTRY &Item) { return Item.Text; }
  static CHAR16 *TextOf(const ZR_DIALOG_BUTTON_ENTRY &Item) { return Item.Label; }
  static VOID SetText(ZR_DIALOG_LINE_ENTRY &Item, CHAR16 *Text) { Item.Text = Text; }
  static VOID SetText(ZR_DIALOG_BUTTON_ENTRY &Item, CHAR16 *Text) { Item.Label = Text; }

  PoolPtr<Entry *> mEntries;
  UINTN mCount = 0;
  UINTN mCapacity;
  BOOLEAN mOwnsTexts;
};

using DialogLines = DialogList<ZR_DIALOG_LINE_ENTRY>;
using DialogButtons = DialogList<ZR_DIALOG_BUTTON_ENTRY>;

/// The dialog service, located on every call (unlike GetDialogService).
EFI_STATUS LocateDialogService(ZR_DIALOG_SERVICE_PROTOCOL **Service);

/// Discards every key already waiting at the console input.
VOID DiscardPendingKeys();

/// The handle of the button-label package, registered on first use.
EFI_HII_HANDLE ButtonLabelPackage();

}  // namespace Zr

#endif
