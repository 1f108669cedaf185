/** @file
  The platform dialog service on the board: the caller's line and button
  lists turned into boxes.
**/

#include "Boxes.h"
#include "DialogsDxe.h"
#include <Zr/Pool.h>

extern "C" {
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace Zr::Dialogs {
namespace {

constexpr UINTN kMaxLines = 32;
constexpr UINTN kMaxButtons = 16;
constexpr UINTN kMaxEntries = 64;

CONST CHAR16 *OrEmpty(CONST CHAR16 *Text)
{
  return (Text != nullptr) ? Text : u""_c16;
}

/// The texts of a NULL-terminated line list, at most Capacity of them.
template <UINTN Capacity>
class LineTexts {
public:
  explicit LineTexts(ZR_DIALOG_LINE_ENTRY **Lines)
  {
    for (UINTN Index = 0; (Lines != nullptr) && (Lines[Index] != nullptr) && (mCount < Capacity); Index++) {
      mTexts[mCount++] = OrEmpty(Lines[Index]->Text);
    }
  }
  Span<CONST CHAR16 * CONST> Texts() const { return Span<CONST CHAR16 * CONST>(mTexts, mCount); }

private:
  CONST CHAR16 *mTexts[Capacity] = {};
  UINTN mCount = 0;
};

/// Labels and values of a NULL-terminated button or entry list.
template <UINTN Capacity>
class Choices {
public:
  explicit Choices(ZR_DIALOG_BUTTON_ENTRY **Entries)
  {
    for (UINTN Index = 0; (Entries != nullptr) && (Entries[Index] != nullptr) && (mCount < Capacity); Index++) {
      mLabels[mCount] = OrEmpty(Entries[Index]->Label);
      mValues[mCount] = Entries[Index]->Value;
      mCount++;
    }
  }
  Span<CONST CHAR16 * CONST> Labels() const { return Span<CONST CHAR16 * CONST>(mLabels, mCount); }
  UINT64 Value(UINTN Index) const { return mValues[Index]; }
  UINTN Count() const { return mCount; }

private:
  CONST CHAR16 *mLabels[Capacity] = {};
  UINT64 mValues[Capacity] = {};
  UINTN mCount = 0;
};

EFI_STATUS ButtonDialog(CONST CHAR8 *Kind, CHAR16 *Title, ZR_DIALOG_LINE_ENTRY **Lines,
                        ZR_DIALOG_BUTTON_ENTRY **Buttons, UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag,
                        UINTN Seconds)
{
  Choices<kMaxButtons> Options(Buttons);
  if ((Selection == nullptr) || (Options.Count() == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  LineTexts<kMaxLines> Texts(Lines);
  BoxSpec Spec;
  Spec.Title = OrEmpty(Title);
  Spec.Lines = Texts.Texts();
  UINTN Chosen = 0;
  EFI_STATUS Status = RunButtonBox(Spec, Options.Labels(), DefaultButton, (TimerFlag != 0) ? Seconds : 0, &Chosen);
  if ((Status == EFI_SUCCESS) || (Status == EFI_TIMEOUT)) {
    *Selection = Options.Value(Chosen);
  }
  DEBUG((DEBUG_INFO, "ZR-DIALOG %a \"%s\" -> %r selection=0x%lx\n", Kind, Spec.Title, Status,
         ((Status == EFI_SUCCESS) || (Status == EFI_TIMEOUT)) ? *Selection : 0));
  return Status;
}

EFI_STATUS EFIAPI ShowDialog(CHAR16 *Title, UINTN Reserved, ZR_DIALOG_LINE_ENTRY **Lines,
                             ZR_DIALOG_PROGRESS_ITEM **Items)
{
  (VOID) Reserved;
  LineTexts<kMaxLines> Texts(Lines);
  constexpr UINTN MaxBars = 4;
  CONST CHAR16 *Labels[MaxBars];
  UINT8 Percents[MaxBars];
  UINTN Bars = 0;
  for (UINTN Index = 0; (Items != nullptr) && (Items[Index] != nullptr) && (Bars < MaxBars); Index++) {
    Labels[Bars] = OrEmpty(Items[Index]->Text);
    Percents[Bars] = Items[Index]->Percent;
    Bars++;
  }
  BoxSpec Spec;
  Spec.Title = OrEmpty(Title);
  Spec.Lines = Texts.Texts();
  Spec.BarLabels = Span<CONST CHAR16 * CONST>(Labels, Bars);
  EFI_STATUS Status = DrawProgressBox(Spec, Span<CONST UINT8>(Percents, Bars));
  DEBUG((DEBUG_INFO, "ZR-DIALOG progress \"%s\" %d%% -> %r\n", Spec.Title, (Bars > 0) ? Percents[0] : 0, Status));
  return Status;
}

EFI_STATUS EFIAPI ShowListMenu(CHAR16 *Title, UINTN Reserved1, UINTN Reserved2, ZR_DIALOG_BUTTON_ENTRY **Entries,
                               UINT8 Flag1, UINT8 Flag2, UINT16 InitialEntry, UINT64 *Selection, UINT8 Flag3,
                               UINT8 Flag4)
{
  (VOID) Reserved1, (VOID)Reserved2, (VOID)Flag1, (VOID)Flag2, (VOID)Flag3, (VOID)Flag4;
  Choices<kMaxEntries> Options(Entries);
  if ((Selection == nullptr) || (Options.Count() == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  BoxSpec Spec;
  Spec.Title = OrEmpty(Title);
  Spec.ListEntries = Options.Labels();
  UINTN Chosen = 0;
  EFI_STATUS Status = RunListBox(Spec, InitialEntry, &Chosen);
  if (Status == EFI_SUCCESS) {
    *Selection = Options.Value(Chosen);
  }
  DEBUG((DEBUG_INFO, "ZR-DIALOG list \"%s\" -> %r selection=0x%lx\n", Spec.Title, Status,
         (Status == EFI_SUCCESS) ? *Selection : 0));
  return Status;
}

EFI_STATUS EFIAPI ShowInputBox(CHAR16 *Title, UINTN Reserved, ZR_DIALOG_LINE_ENTRY **Lines, VOID *Reserved2,
                               UINT16 MaxLength, UINT16 *Length, CHAR16 **Text)
{
  (VOID) Reserved, (VOID)Reserved2;
  if ((MaxLength == 0) || (Length == nullptr) || (Text == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  PoolPtr<CHAR16> Buffer(static_cast<CHAR16 *>(AllocateZeroPool((MaxLength + 1u) * sizeof(CHAR16))));
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  LineTexts<kMaxLines> Texts(Lines);
  BoxSpec Spec;
  Spec.Title = OrEmpty(Title);
  Spec.Lines = Texts.Texts();
  Spec.FieldWidth = MaxLength;
  UINTN Used = 0;
  EFI_STATUS Status = RunInputBox(Spec, FieldRules{MaxLength, FALSE}, Buffer.Get(), &Used);
  if (Status == EFI_SUCCESS) {
    *Length = static_cast<UINT16>(Used);
    *Text = Buffer.Release();
  }
  DEBUG(
    (DEBUG_INFO, "ZR-DIALOG input \"%s\" -> %r length=%d\n", Spec.Title, Status, (Status == EFI_SUCCESS) ? Used : 0));
  return Status;
}

EFI_STATUS EFIAPI ShowChoiceBox(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Reserved3, UINTN Style,
                                UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT8 Seconds)
{
  (VOID) Reserved1, (VOID)Reserved2, (VOID)Reserved3, (VOID)Style;
  return ButtonDialog("choice", Title, Lines, Buttons, DefaultButton, Selection, TimerFlag, Seconds);
}

EFI_STATUS EFIAPI ShowNoticeBox(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Style, UINTN Reserved3,
                                UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT16 Seconds, UINT8 Flag)
{
  (VOID) Reserved1, (VOID)Reserved2, (VOID)Reserved3, (VOID)Style, (VOID)Flag;
  return ButtonDialog("notice", Title, Lines, Buttons, DefaultButton, Selection, TimerFlag, Seconds);
}

EFI_STATUS EFIAPI ShowMessageBox(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                 ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Style, UINTN Reserved3,
                                 UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT16 Seconds, UINT8 Flag)
{
  (VOID) Reserved1, (VOID)Reserved2, (VOID)Reserved3, (VOID)Style, (VOID)Flag;
  return ButtonDialog("message", Title, Lines, Buttons, DefaultButton, Selection, TimerFlag, Seconds);
}

}  // namespace

constinit ZR_DIALOG_SERVICE_PROTOCOL gDialogService = {
  ShowDialog, nullptr, nullptr, ShowListMenu, ShowInputBox, {}, ShowChoiceBox, ShowNoticeBox, {}, ShowMessageBox,
};

}  // namespace Zr::Dialogs
