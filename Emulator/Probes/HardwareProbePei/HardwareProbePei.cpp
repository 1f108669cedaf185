/** @file
  The board's hardware probe in PEI (32-bit): EC RAM, a locked GPIO pad and
  an upper CMOS byte through the device models, before DXE has run.
**/

#include <Zr/Cxx.h>

#include "../HardwareProbeLib/HardwareProbe.h"

extern "C" {
#include <PiPei.h>
#include <Library/QemuFwCfgLib.h>
}

namespace {

constexpr CHAR8 kPhase[] = "pei";

/// TRUE when fw_cfg asks for the hardware probe.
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

}  // namespace

extern "C" EFI_STATUS EFIAPI HardwareProbePeiEntry(EFI_PEI_FILE_HANDLE, CONST EFI_PEI_SERVICES **)
{
  if (HardwareProbeRequested()) {
    ProbeEcRam(kPhase, "ec", ZR_PROBE_EC_PEI, ZR_PROBE_EC_PEI_VALUE);
    ProbeLockedPad(kPhase, ZR_PROBE_GPIO_PAD_PEI);
    ProbeUpperCmosByte(kPhase, ZR_PROBE_CMOS_PEI, ZR_PROBE_CMOS_PEI_VALUE);
  }
  return EFI_SUCCESS;
}
