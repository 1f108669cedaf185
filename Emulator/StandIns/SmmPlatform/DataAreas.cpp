/** @file
  The ACPI-visible data areas of the board, in ACPI NVS memory so that SMM
  and the operating system see the same bytes. Their addresses are logged
  for the board tests.
**/

#include "SmmPlatform.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiDataAreas.h>
}

namespace SmmPlatform {
namespace {

EFI_STATUS Publish(EFI_GUID *Guid, UINTN Size, CONST CHAR8 *Name)
{
  VOID *Area = nullptr;
  EFI_STATUS Status = gBS->AllocatePool(EfiACPIMemoryNVS, Size, &Area);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZeroMem(Area, Size);
  EFI_HANDLE Handle = nullptr;
  Status = gBS->InstallProtocolInterface(&Handle, Guid, EFI_NATIVE_INTERFACE, Area);
  if (EFI_ERROR(Status)) {
    gBS->FreePool(Area);
    return Status;
  }
  DEBUG((DEBUG_INFO, "ZR-SMM area %a=0x%lx\n", Name, reinterpret_cast<UINT64>(Area)));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallDataAreas()
{
  EFI_STATUS Status = Publish(&gZrDisplayDataAreaProtocolGuid, sizeof(ZR_DISPLAY_DATA_AREA), "display");
  if (!EFI_ERROR(Status)) {
    Status = Publish(&gZrChipsetDataAreaProtocolGuid, sizeof(ZR_CHIPSET_DATA_AREA), "chipset");
  }
  if (!EFI_ERROR(Status)) {
    Status = Publish(&gZrSystemDataAreaProtocolGuid, sizeof(ZR_SYSTEM_DATA_AREA), "system");
  }
  if (!EFI_ERROR(Status)) {
    Status = Publish(&gZrGpeStatusDataAreaProtocolGuid, sizeof(ZR_GPE_STATUS_DATA_AREA), "gpe-status");
  }
  return Status;
}

}  // namespace SmmPlatform
