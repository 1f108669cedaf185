/** @file
  Registration of the PD controllers with the update manager, each under
  its long name and the short name of its silicon family.
**/

#include "TypeCPdUpdate.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/PcdLib.h>
}

namespace TypeCPd {

namespace {

CONST CHAR8 *ShortName(UINT16 SiliconId)
{
  if (SiliconId == 0x2A01) {
    return "CCG5C";
  }
  if (SiliconId == 0x2F01) {
    return "ACG1F";
  }
  return "CCG5";
}

}  // namespace

EFI_STATUS RegisterPdDevices(UINTN Count, ZR_PD_CONTROLLER_RECORD *Records)
{
  if ((Records == nullptr) || (Count == 0) || (Count > ZR_PD_MAX_CONTROLLERS)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Manager == nullptr) {
    return EFI_NOT_FOUND;
  }
  EFI_GUID System = {};
  CopyMem(&System, PcdGetPtr(PcdSystemFirmwareImageGuid), sizeof System);
  UINT32 Flags = IsZeroGuid(&System) ? 12 : 4;
  CONST CHAR8 *Short = "";
  for (UINTN Index = 0; Index < Count; Index++) {
    ZR_PD_CONTROLLER_RECORD &Record = Records[Index];
    if (Record.Kind != 1) {
      Short = ShortName(Record.SiliconId);
    }
    CHAR8 Name[sizeof Record.Name + 1] = {};
    CopyMem(Name, Record.Name, sizeof Record.Name);  // always terminated
    EFI_STATUS Status =
      Manager->RegisterDevice(&Record.DeviceGuid, ZR_UPDATE_DEVICE_KIND, Record.Version, ZR_UPDATE_DEVICE_COUNT,
                              ZR_UPDATE_DEVICE_CLASS, Flags, Name, const_cast<CHAR8 *>(Short), PdUpdateCallback);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

}  // namespace TypeCPd
