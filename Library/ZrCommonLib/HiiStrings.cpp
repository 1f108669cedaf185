/** @file
  String ids to localized texts and to dialog line and button entries.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

CHAR8 gFallbackLanguage[] = "en-US";

/// The pattern of the four append operations: Make produces the new entry
/// (NULL when its text is missing) or fails.
template <typename T, typename Maker>
EFI_STATUS AppendEntry(T **List, UINTN *Count, UINTN Capacity, Maker Make)
{
  if ((List == nullptr) || (Count == nullptr) || (Capacity == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Count >= Capacity) {
    return EFI_OUT_OF_RESOURCES;
  }
  T *Entry = nullptr;
  EFI_STATUS Status = Make(&Entry);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  List[(*Count)++] = Entry;
  return EFI_SUCCESS;
}

/// A string in its own pool buffer, or the status that tells why not.
EFI_STATUS TakeString(CHAR16 *Text, CHAR16 **Entry)
{
  if (Text == nullptr) {
    return EFI_NOT_FOUND;
  }
  *Entry = Text;
  return EFI_SUCCESS;
}

/// A new entry of type T whose text is the module string StringId. The
/// entries are packed, so SetText stores the pointer by value: a pointer to
/// a packed member would be misaligned.
template <typename T, typename Setter>
EFI_STATUS MakeEntry(T **Entry, Setter SetText, EFI_STRING_ID StringId)
{
  Zr::PoolPtr<T> Item = Zr::AllocateZeroed<T>();
  if (!Item) {
    return EFI_OUT_OF_RESOURCES;
  }
  CHAR16 *Text = GetModuleString(StringId);
  if (Text == nullptr) {
    return EFI_NOT_FOUND;
  }
  SetText(*Item.Get(), Text);
  *Entry = Item.Release();
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STRING EFIAPI GetHiiStringWithFallback(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId)
{
  if (HiiHandle == nullptr) {
    return nullptr;
  }
  // No language: HII picks the best match for PlatformLang.
  EFI_STRING Text = HiiGetString(HiiHandle, StringId, nullptr);
  if (Text == nullptr) {
    Text = HiiGetString(HiiHandle, StringId, gFallbackLanguage);
  }
  return Text;
}

extern "C" EFI_STRING EFIAPI GetModuleString(EFI_STRING_ID StringId)
{
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(&gEfiCallerIdGuid));
  if (!Handles || (Handles[0] == nullptr)) {
    return nullptr;
  }
  return GetHiiStringWithFallback(Handles[0], StringId);
}

extern "C" EFI_STATUS EFIAPI AppendModuleString(CHAR16 **List, UINTN *Count, EFI_STRING_ID StringId, UINTN Capacity)
{
  return AppendEntry(List, Count, Capacity,
                     [StringId](CHAR16 **Entry) { return TakeString(GetModuleString(StringId), Entry); });
}

extern "C" EFI_STATUS EFIAPI AppendHiiString(CHAR16 **List, UINTN *Count, EFI_STRING_ID StringId,
                                             EFI_HII_HANDLE HiiHandle)
{
  constexpr UINTN Capacity = 2;
  return AppendEntry(List, Count, Capacity, [StringId, HiiHandle](CHAR16 **Entry) {
    return TakeString(GetHiiStringWithFallback(HiiHandle, StringId), Entry);
  });
}

extern "C" EFI_STATUS EFIAPI AppendDialogLine(ZR_DIALOG_LINE_ENTRY **Lines, UINTN *Count, EFI_STRING_ID StringId,
                                              UINTN Capacity)
{
  return AppendEntry(Lines, Count, Capacity, [StringId](ZR_DIALOG_LINE_ENTRY **Entry) {
    return MakeEntry(
      Entry, [](ZR_DIALOG_LINE_ENTRY &Line, CHAR16 *Text) { Line.Text = Text; }, StringId);
  });
}

extern "C" EFI_STATUS EFIAPI AppendDialogButton(ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN *Count, EFI_STRING_ID StringId,
                                                UINT64 Value, UINTN Capacity)
{
  return AppendEntry(Buttons, Count, Capacity, [StringId, Value](ZR_DIALOG_BUTTON_ENTRY **Entry) {
    EFI_STATUS Status = MakeEntry(
      Entry, [](ZR_DIALOG_BUTTON_ENTRY &Button, CHAR16 *Text) { Button.Label = Text; }, StringId);
    if (!EFI_ERROR(Status)) {
      (*Entry)->Value = Value;
    }
    return Status;
  });
}
