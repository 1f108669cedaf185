/** @file
  Volume labels hidden from boot menus: those registered by components and
  those the scenario names in the fw_cfg file opt/zr/hidden-labels.
**/

#include "StandIns.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/QemuFwCfgLib.h>
}

namespace {

constexpr UINTN kMaxLabels = 8;
constexpr UINTN kMaxLabelChars = 36;
constexpr CHAR8 kScenarioFile[] = "opt/zr/hidden-labels";

constinit CHAR16 gLabels[kMaxLabels][kMaxLabelChars + 1] = {};
constinit UINTN gCount = 0;

EFI_STATUS AddLabel(CONST CHAR16 *Label, UINTN Length)
{
  if ((Label == nullptr) || (Length == 0) || (Length > kMaxLabelChars)) {
    return EFI_INVALID_PARAMETER;
  }
  if (gCount >= kMaxLabels) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    gLabels[gCount][Index] = Label[Index];
  }
  gLabels[gCount][Length] = 0;
  DEBUG((DEBUG_INFO, "ZR-BOOTMENU hidden label \"%s\"\n", gLabels[gCount]));
  gCount++;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterHiddenLabel(CHAR16 *Label, UINTN LengthWithTerminator)
{
  if ((Label == nullptr) || (LengthWithTerminator < 2)) {
    return EFI_INVALID_PARAMETER;
  }
  return AddLabel(Label, LengthWithTerminator - 1);
}

BOOLEAN EFIAPI IsLabelHidden(CHAR16 *Label)
{
  if (Label == nullptr) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < gCount; Index++) {
    if (StrnCmp(gLabels[Index], Label, kMaxLabelChars + 1) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

namespace StandIn {

constinit ZR_HIDDEN_VOLUME_LABEL_PROTOCOL gHiddenLabels = {RegisterHiddenLabel, IsLabelHidden};

VOID LoadHiddenLabelsFromScenario()
{
  FIRMWARE_CONFIG_ITEM Item;
  UINTN Size = 0;
  if (!QemuFwCfgIsAvailable() || RETURN_ERROR(QemuFwCfgFindFile(kScenarioFile, &Item, &Size))) {
    return;
  }
  CHAR8 Text[kMaxLabels * (kMaxLabelChars + 1)] = {};
  if (Size >= sizeof(Text)) {
    DEBUG((DEBUG_ERROR, "ZR-BOOTMENU %a is too long\n", kScenarioFile));
    return;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Text);
  CHAR16 Label[kMaxLabelChars + 1];
  UINTN Length = 0;
  for (UINTN Index = 0; Index <= Size; Index++) {
    CHAR8 Char = (Index < Size) ? Text[Index] : ',';
    if ((Char == ',') || (Char == '\n') || (Char == 0)) {
      if (Length != 0) {
        AddLabel(Label, Length);
      }
      Length = 0;
    } else if (Length < kMaxLabelChars) {
      Label[Length++] = static_cast<CHAR16>(Char);
    }
  }
}

}  // namespace StandIn
