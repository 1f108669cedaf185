/** @file
  Four panels whose OpRegion brightness map must stay empty.
**/

#include "BoardData.h"

#include <Zr/Protocols.h>

extern "C" {
#include <Guid/GraphicsInfoBuffer.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/IgdOpRegion.h>
}

namespace BoardData {
namespace {

constexpr UINT32 kEmptyMapPanels[] = {0x0661E430, 0x069DE430, 0x08DBE509, 0xCD8CAF06};

}  // namespace

BOOLEAN PanelNeedsEmptyBrightnessMap(UINT32 PanelId)
{
  for (UINT32 Id : kEmptyMapPanels) {
    if (Id == PanelId) {
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" VOID EFIAPI FixPanelBrightnessTable(EFI_EVENT Event, VOID *Context)
{
  auto *Graphics = Zr::Locate<ZR_GRAPHICS_INFO_BUFFER>(&gZrGraphicsInfoProtocolGuid);
  auto *OpRegion = Zr::Locate<ZR_IGD_OPREGION_PROTOCOL>(&gZrIgdOpRegionProtocolGuid);
  if ((Graphics != nullptr) && (OpRegion != nullptr) && (OpRegion->OpRegion != nullptr) &&
      PanelNeedsEmptyBrightnessMap(Graphics->PanelRecord.PanelId)) {
    ZeroMem(OpRegion->OpRegion + ZR_OPREGION_BCLM_OFFSET, ZR_OPREGION_BCLM_ENTRIES * sizeof(UINT16));
  }
  gBS->CloseEvent(Event);
}

}  // namespace BoardData
