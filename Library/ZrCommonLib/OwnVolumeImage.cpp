/** @file
  Loading a file of the firmware volume this image came from.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/LoadedImage.h>
}

extern "C" EFI_STATUS EFIAPI LoadImageFromOwnVolume(CONST EFI_GUID *FileGuid, EFI_HANDLE *ImageHandle)
{
  if ((FileGuid == nullptr) || (ImageHandle == nullptr) || (*ImageHandle != nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  EFI_STATUS Status = gBS->HandleProtocol(gImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The node's GUID is not aligned inside it: copied byte-wise.
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH FileNode;
  FileNode.Header.Type = MEDIA_DEVICE_PATH;
  FileNode.Header.SubType = MEDIA_PIWG_FW_FILE_DP;
  SetDevicePathNodeLength(&FileNode.Header, sizeof FileNode);
  CopyMem(&FileNode.FvFileName, FileGuid, sizeof(EFI_GUID));
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(AppendDevicePathNode(
    DevicePathFromHandle(Self->DeviceHandle), reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&FileNode)));
  if (!Path) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gBS->LoadImage(TRUE, gImageHandle, Path.Get(), nullptr, 0, ImageHandle);
  if (EFI_ERROR(Status)) {
    *ImageHandle = nullptr;
  }
  return Status;
}
