/** @file
  The graphics checks: a controller must exist, carry the image the boot
  needs and be driven; findings become POST errors after the error signal.
  The texts of the whole graphics error family come from here.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/ErrorMessageText.h>
#include <Protocol/ErrorSignal.h>
}

namespace Display {

extern EFI_HII_HANDLE gStrings;

namespace {

constexpr UINT32 kStepPresence = 0x325;
constexpr UINT32 kMinorError = 0x40000002;
constexpr UINT32 kUnrecoveredError = 0x90000002;
constexpr UINT32 kPanelMissingCode = 0xF0B4B400;
constexpr UINT32 kPrimaryUnmanagedProgress = 0xF0F083F5;
constexpr UINTN kPanelMissingItemBytes = 1024;

struct GfxCheck {
  UINT32 Progress;
  UINT32 ErrorType;
  UINT32 ErrorValue;
};

// Types 1 to 6.
constexpr GfxCheck kChecks[] = {
  {0xF0F083F1, kUnrecoveredError, 0xF0B4B401}, {0xF0F083F2, kUnrecoveredError, 0xF0B4B402},
  {0xF0F083F3, kMinorError, 0xF0B4B403},       {0xF0F083F4, kUnrecoveredError, 0xF0B4B404},
  {0xF0F083F5, kMinorError, 0xF0B4B405},       {0xF0F083F5, kUnrecoveredError, 0xF0B4B406},
};

enum GfxErrorType : UINT8 {
  kNoController = 1,
  kNoLegacyImage = 2,
  kNoEfiImageOnCard = 3,
  kPciIoUnreadable = 4,
  kUnmanagedHalt = 6,
};

constexpr ZR_ERROR_MESSAGE_ENTRY kTexts[] = {
  {0xF0B4B400, STRING_TOKEN(STR_EMPTY), STRING_TOKEN(STR_A01_ITEM), STRING_TOKEN(STR_A01_FOOTER), 0},
  {0xF0B4B401, STRING_TOKEN(STR_83F1_TITLE), STRING_TOKEN(STR_83F1_ITEM), STRING_TOKEN(STR_83F1_FOOTER), 0},
  {0xF0B4B402, STRING_TOKEN(STR_83F2_TITLE), STRING_TOKEN(STR_83F2_ITEM), STRING_TOKEN(STR_83F2_FOOTER), 0},
  {0xF0B4B403, STRING_TOKEN(STR_83F3_TITLE), STRING_TOKEN(STR_83F3_ITEM), STRING_TOKEN(STR_83F3_FOOTER), 0},
  {0xF0B4B404, STRING_TOKEN(STR_83F4_TITLE), STRING_TOKEN(STR_83F4_ITEM), STRING_TOKEN(STR_83F4_FOOTER), 0},
  {0xF0B4B405, STRING_TOKEN(STR_83F5_MINOR_TITLE), STRING_TOKEN(STR_83F5_MINOR_ITEM),
   STRING_TOKEN(STR_83F5_MINOR_FOOTER), 0},
  {0xF0B4B406, STRING_TOKEN(STR_83F5_HALT_TITLE), STRING_TOKEN(STR_83F5_HALT_ITEM), STRING_TOKEN(STR_83F5_HALT_FOOTER),
   0},
  {0xF0B4B407, STRING_TOKEN(STR_DOCK_TITLE), STRING_TOKEN(STR_DOCK_ITEM), STRING_TOKEN(STR_DOCK_FOOTER), 0},
  {0xF0B4B408, STRING_TOKEN(STR_TYPEC_GOP_TITLE), STRING_TOKEN(STR_TYPEC_GOP_ITEM), STRING_TOKEN(STR_TYPEC_GOP_FOOTER),
   0},
  {0xF0B4B409, STRING_TOKEN(STR_DISPLAYLINK_TITLE), STRING_TOKEN(STR_DISPLAYLINK_ITEM),
   STRING_TOKEN(STR_DISPLAYLINK_FOOTER), 0},
};

// Shown outside manufacturing mode behind the panel-missing item.
constexpr EFI_STRING_ID kPanelMissingAdvice = STRING_TOKEN(STR_A01_ADVICE);

CHAR16 *Text(EFI_STRING_ID Id, CHAR8 *Language)
{
  return (gStrings != nullptr) ? HiiGetString(gStrings, Id, Language) : nullptr;
}

CHAR16 *PanelMissingItem(CHAR8 *Language)
{
  CHAR16 *Item = static_cast<CHAR16 *>(AllocateZeroPool(kPanelMissingItemBytes));
  if (Item == nullptr) {
    return nullptr;
  }
  constexpr UINTN kChars = kPanelMissingItemBytes / sizeof(CHAR16);
  Zr::PoolPtr<CHAR16> First(Text(STRING_TOKEN(STR_A01_ITEM), Language));
  AppendCut(Item, kChars, First.Get());
  if (!InManufacturingMode()) {
    Zr::PoolPtr<CHAR16> Advice(Text(kPanelMissingAdvice, Language));
    AppendCut(Item, kChars, Advice.Get());
  }
  return Item;
}

VOID ReportGfxError(UINT8 Type)
{
  auto *Signal = Locate<ZR_ERROR_SIGNAL_PROTOCOL>(&gZrErrorSignalProtocolGuid);
  // The error is only reported once the user was told without a display.
  if ((Signal == nullptr) || (Signal->SignalErrorCode == nullptr) || (Signal->SignalErrorCode(3, 3) != EFI_SUCCESS)) {
    return;
  }
  if ((Type < 1) || (Type > Zr::CountOf(kChecks))) {
    return;
  }
  const GfxCheck &Check = kChecks[Type - 1];
  ReportProgress(Check.Progress);
  ReportStatusCodeEx(Check.ErrorType, Check.ErrorValue, 0, &gEfiCallerIdGuid, nullptr, nullptr, 0);
}

const VgaRecord *Primary(const VgaTable *Table)
{
  UINTN Index = 0;
  return EFI_ERROR(FindPrimaryController(Table, &Index)) ? nullptr : &Table->Controllers[Index];
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GetGraphicsErrorMessage(UINT32 Code, CHAR8 *Language, CHAR16 **Description, CHAR16 **Item,
                                                     CHAR16 **Footer)
{
  if (Item == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (const ZR_ERROR_MESSAGE_ENTRY &Row : kTexts) {
    if (Row.Code != Code) {
      continue;
    }
    if (Description != nullptr) {
      *Description = Text(Row.DescriptionId, Language);
    }
    if (Footer != nullptr) {
      *Footer = Text(Row.FooterId, Language);
    }
    *Item = (Code == kPanelMissingCode) ? PanelMissingItem(Language) : Text(Row.ItemId, Language);
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

extern "C" VOID EFIAPI CheckGraphicsPresence(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepPresence, FALSE);
  UINT8 Boot = BootType();
  VgaTable *Table = Inventory();
  BOOLEAN Any = FALSE;
  for (UINTN Index = 0; (Table != nullptr) && (Index < ZR_VGA_MAX_CONTROLLERS); Index++) {
    Any = Any || (Table->Controllers[Index].Present == 1);
  }
  if (!Any) {
    ReportGfxError(kNoController);
  }
  const VgaRecord *Record = Primary(Table);
  if (Record != nullptr) {
    if ((Boot == ZR_BOOT_TYPE_LEGACY) && (Record->HasLegacyImage == 0)) {
      ReportGfxError(kNoLegacyImage);
    } else if ((Boot == ZR_BOOT_TYPE_UEFI) && (Record->AddInCard == 1) && (Record->HasEfiImage == 0)) {
      ReportGfxError(kNoEfiImageOnCard);
    }
  }
  ReportCheckpoint(kStepPresence, TRUE);
}

extern "C" VOID EFIAPI CheckPrimaryManaged(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  const VgaRecord *Record = Primary(Inventory());
  if (Record == nullptr) {
    return;
  }
  EFI_HANDLE Handle = reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(Record->Handle));
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Entries = nullptr;
  UINTN Count = 0;
  if (EFI_ERROR(gBS->OpenProtocolInformation(Handle, &gEfiPciIoProtocolGuid, &Entries, &Count))) {
    ReportGfxError(kPciIoUnreadable);
    return;
  }
  BOOLEAN Managed = FALSE;
  for (UINTN Index = 0; (Index < Count) && !Managed; Index++) {
    Managed =
      (Entries[Index].ControllerHandle == Handle) && ((Entries[Index].Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0);
  }
  FreePool(Entries);
  if (Managed) {
    return;
  }
  ReportProgress(kPrimaryUnmanagedProgress);
  if (!((Record->AddInCard == 1) && (Record->HasEfiImage == 0))) {
    ReportGfxError(kUnmanagedHalt);
  }
}

}  // namespace Display
