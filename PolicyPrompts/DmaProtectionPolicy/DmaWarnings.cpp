/** @file
  The warnings of the DMA-protection questions, one message box each.
**/

#include "DmaProtection.h"

#include <Zr/Scopes.h>

extern "C" {
#include <Library/HiiLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Dma {
namespace {

constexpr EFI_STRING_ID kTitle = STRING_TOKEN(STR_DMA_TITLE);
constexpr EFI_STRING_ID kConfirm = STRING_TOKEN(STR_DMA_CONFIRM);

struct WarningLines {
  Warning Case;
  UINTN Count;
  EFI_STRING_ID Lines[4];
};

constexpr WarningLines kWarnings[] = {
  {Warning::RefusedVtdAndLegacy,
   4,
   {STRING_TOKEN(STR_DMA_ENABLE_BOTH), STRING_TOKEN(STR_DMA_ENABLE_LEGACY_1), STRING_TOKEN(STR_DMA_ENABLE_LEGACY_2),
    STRING_TOKEN(STR_DMA_ENABLE_VTD)}},
  {Warning::RefusedVtd, 1, {STRING_TOKEN(STR_DMA_NEEDS_VTD)}},
  {Warning::RefusedLegacy, 2, {STRING_TOKEN(STR_DMA_NEEDS_NO_LEGACY_1), STRING_TOKEN(STR_DMA_NEEDS_NO_LEGACY_2)}},
  {Warning::DisabledByUser,
   3,
   {STRING_TOKEN(STR_DMA_DISABLED), STRING_TOKEN(STR_DMA_TBT_NO_SECURITY), STRING_TOKEN(STR_DMA_TBT_WHERE)}},
  {Warning::DisabledByPrerequisiteTbt,
   3,
   {STRING_TOKEN(STR_DMA_DISABLED_PREREQUISITE), STRING_TOKEN(STR_DMA_TBT_NO_SECURITY),
    STRING_TOKEN(STR_DMA_TBT_WHERE)}},
  {Warning::DisabledByPrerequisite, 1, {STRING_TOKEN(STR_DMA_DISABLED_PREREQUISITE)}},
};

}  // namespace

Warning RefusalWarning(UINT8 VtdOn, BOOLEAN Blocked)
{
  if (VtdOn == 0) {
    return Blocked ? Warning::RefusedVtdAndLegacy : Warning::RefusedVtd;
  }
  return Blocked ? Warning::RefusedLegacy : Warning::None;
}

VOID ShowDmaWarning(Warning Case)
{
  for (const WarningLines &Row : kWarnings) {
    if (Row.Case != Case) {
      continue;
    }
    Zr::ConsoleDialogScope Console;
    UINT64 Selection = 0;
    // Ids travel in full slots; unused ones are not read.
    MessageBoxByIds(kTitle, Row.Count, 1, 0, &Selection, 0, 0, 0, static_cast<UINTN>(Row.Lines[0]),
                    static_cast<UINTN>((Row.Count > 1) ? Row.Lines[1] : kConfirm),
                    static_cast<UINTN>((Row.Count > 2) ? Row.Lines[2] : kConfirm),
                    static_cast<UINTN>((Row.Count > 3) ? Row.Lines[3] : kConfirm), static_cast<UINTN>(kConfirm));
    return;
  }
}

}  // namespace Dma
