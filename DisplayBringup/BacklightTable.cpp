/** @file
  The panel record of the graphics information buffer and the brightness
  map that goes into the integrated graphics OpRegion at the late POST phase.
**/

#include "DisplayBringup.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/IgdOpRegion.h>
#include <Protocol/PlatformGopPolicy.h>
}

namespace Display {
namespace {

// The descriptor-4 curve lives between the EDID run and the record.
constinit CoarseCurve mCurve = {};

}  // namespace

VOID BuildPanelRecordInBuffer(ZR_GRAPHICS_INFO_BUFFER *Buffer)
{
  ZR_PANEL_RECORD Record;
  CopyMem(&Record, &Buffer->PanelRecord, sizeof(Record));
  BuildPanelRecord(Buffer->Edid, mCurve, Record);
  CopyMem(&Buffer->PanelRecord, &Record, sizeof(Record));
}

extern "C" VOID EFIAPI PublishBacklightTable(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  if (RecordBySlotKind(Inventory(), ZR_SLOT_KIND_BUS0) == nullptr) {
    return;
  }
  ZR_GRAPHICS_INFO_BUFFER *Buffer = GraphicsInfo();
  auto *OpRegion = Locate<ZR_IGD_OPREGION_PROTOCOL>(&gZrIgdOpRegionProtocolGuid);
  if ((Buffer == nullptr) || (OpRegion == nullptr) || (OpRegion->OpRegion == nullptr)) {
    return;
  }
  ZR_PANEL_RECORD Record;
  CopyMem(&Record, &Buffer->PanelRecord, sizeof(Record));
  BacklightMap Map = BuildBacklightMap(Record, Buffer->BrightnessLevelIndex);
  CopyMem(OpRegion->OpRegion + ZR_OPREGION_BCLM_OFFSET, Map.Bclm, sizeof(Map.Bclm));
  CopyMem(OpRegion->OpRegion + ZR_OPREGION_BCLP_OFFSET, &Map.Bclp, sizeof(Map.Bclp));
  CopyMem(OpRegion->OpRegion + ZR_OPREGION_CBLV_OFFSET, &Map.Cblv, sizeof(Map.Cblv));
}

}  // namespace Display
