/** @file
  Starting a driver file of the firmware volume this image came from.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

extern "C" EFI_STATUS EFIAPI StartFmpDriverFromOwnVolume(CONST EFI_GUID *FileGuid, EFI_HANDLE *ImageHandle)
{
  EFI_STATUS Status = LoadImageFromOwnVolume(FileGuid, ImageHandle);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return gBS->StartImage(*ImageHandle, nullptr, nullptr);
}
