/** @file
  The board's hardware probe in DXE: EC RAM, a locked GPIO pad and the
  upper CMOS bank with its checksum (the common library's ExtCmos routines)
  at the entry point, and EC RAM once more at EndOfDxe, after PCI
  enumeration has moved the models' shared memory.
**/

#include <Zr/Cxx.h>

#include "../HardwareProbeLib/HardwareProbe.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/DebugLib.h>
#include <Library/PciLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

constexpr CHAR8 kPhase[] = "dxe";
constexpr UINT32 kModelsBar2Low = 0x18;  // the board's shared memory, 00:10.0
constexpr UINT32 kModelsBar2High = 0x1C;

BOOLEAN HardwareProbeRequested()
{
  FIRMWARE_CONFIG_ITEM Item{};
  UINTN Size = 0;
  CHAR8 List[64];
  if (RETURN_ERROR(QemuFwCfgFindFile(ZR_PROBE_FW_CFG_FILE, &Item, &Size)) || (Size > sizeof(List))) {
    return FALSE;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, List);
  return ProbeListNames(List, Size, ZR_PROBE_WORD);
}

/// ExtCmosWrite inside the checksummed range: the byte and the checksum.
VOID ProbeExtCmos()
{
  ExtCmosWrite(ZR_PROBE_CMOS_DXE, ZR_PROBE_CMOS_DXE_VALUE);
  UINT8 Read = ExtCmosRead(ZR_PROBE_CMOS_DXE);
  UINT16 Sum = 0;
  for (UINTN Index = ZR_EXT_CMOS_CHECKSUM_FIRST; Index <= ZR_EXT_CMOS_CHECKSUM_LAST; Index++) {
    Sum = static_cast<UINT16>(Sum + ExtCmosRead(static_cast<UINT8>(Index)));
  }
  UINT16 Stored =
    static_cast<UINT16>((ExtCmosRead(ZR_EXT_CMOS_CHECKSUM_HIGH) << 8) | ExtCmosRead(ZR_EXT_CMOS_CHECKSUM_LOW));
  if (Read != ZR_PROBE_CMOS_DXE_VALUE) {
    ProbeFail(kPhase, "cmos", "upper CMOS 0x%02x reads 0x%02x after ExtCmosWrite of 0x%02x", ZR_PROBE_CMOS_DXE, Read,
              ZR_PROBE_CMOS_DXE_VALUE);
  } else if (Sum != Stored) {
    ProbeFail(kPhase, "cmos", "checksum holds 0x%04x, the bytes sum to 0x%04x", Stored, Sum);
  } else {
    ProbePass(kPhase, "cmos");
  }
}

VOID EFIAPI OnEndOfDxe(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  UINTN Bar2 = PCI_LIB_ADDRESS(0, 0x10, 0, kModelsBar2Low);
  UINT64 Shared =
    (static_cast<UINT64>(PciRead32(PCI_LIB_ADDRESS(0, 0x10, 0, kModelsBar2High))) << 32) | (PciRead32(Bar2) & ~0xFu);
  DEBUG((DEBUG_INFO, "HardwareProbeDxe: models' shared memory at 0x%lx after PCI enumeration\n", Shared));
  ProbeEcRam(kPhase, "pci-ec", ZR_PROBE_EC_DXE_PCI, ZR_PROBE_EC_DXE_PCI_VALUE);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI HardwareProbeDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  if (!HardwareProbeRequested()) {
    return EFI_SUCCESS;
  }
  ProbeEcRam(kPhase, "ec", ZR_PROBE_EC_DXE, ZR_PROBE_EC_DXE_VALUE);
  ProbeLockedPad(kPhase, ZR_PROBE_GPIO_PAD_DXE);
  ProbeExtCmos();

  EFI_EVENT Event = nullptr;
  EFI_STATUS Status =
    gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxe, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
  if (EFI_ERROR(Status)) {
    ProbeFail(kPhase, "pci-ec", "no EndOfDxe event: %r", Status);
  }
  return EFI_SUCCESS;
}
