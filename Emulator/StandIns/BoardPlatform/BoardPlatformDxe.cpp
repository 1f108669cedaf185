/** @file
  The board's DXE platform stand-in: the SMBIOS completion service once the
  platform's own tables stand (EndOfDxe), the processor thermal data area
  and the platform data area, and a dump of the finished SMBIOS tables at
  ReadyToBoot.
**/

#include "BoardPlatformDxe.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CpuThermalData.h>
#include <Protocol/PlatformDataArea.h>
}

namespace {

constinit UINT8 mCpuThermalData[16] = {};
constexpr UINTN kPlatformDataAreaSize = 256;

VOID EFIAPI OnEndOfDxe(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  InstallSmbiosUpdate();
}

VOID EFIAPI OnReadyToBoot(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  DEBUG((DEBUG_INFO, "ZR-BOARD cpu-thermal tjmax=%u\n", mCpuThermalData[ZR_CPU_THERMAL_DATA_TJMAX_OFFSET]));
  DumpSmbiosTables();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI BoardPlatformDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_EVENT Event = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxe, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnReadyToBoot, nullptr, &gEfiEventReadyToBootGuid, &Event);
  // ACPI NVS, as on the real platform: SMI handlers read the area after boot services are out of their reach.
  VOID *PlatformDataArea = nullptr;
  if (!EFI_ERROR(gBS->AllocatePool(EfiACPIMemoryNVS, kPlatformDataAreaSize, &PlatformDataArea))) {
    ZeroMem(PlatformDataArea, kPlatformDataAreaSize);
  }
  EFI_HANDLE Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrCpuThermalDataProtocolGuid, mCpuThermalData,
                                         &gZrPlatformDataAreaProtocolGuid, PlatformDataArea, nullptr);
  return EFI_SUCCESS;
}
