/** @file
  DevicePathFromHandle over the fake's handle database. The harness links
  EDK II's base variant, which has no handles and answers NULL; the boot
  option library finds disks, volumes and USB devices by their paths.
**/

extern "C" {
#include <Uefi.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

extern "C" EFI_DEVICE_PATH_PROTOCOL *EFIAPI DevicePathFromHandle(EFI_HANDLE Handle)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&Path)))) {
    return nullptr;
  }
  return Path;
}
