/** @file
  Whether a volume lies on a GUID partition: its first hard-drive media
  node says so.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

extern "C" BOOLEAN EFIAPI IsGptPartitionHandle(EFI_HANDLE Handle)
{
  if (Handle == nullptr) {
    return FALSE;
  }
  EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&Node))) ||
      (Node == nullptr)) {
    return FALSE;
  }
  for (; !IsDevicePathEnd(Node); Node = NextDevicePathNode(Node)) {
    if ((DevicePathType(Node) == MEDIA_DEVICE_PATH) && (DevicePathSubType(Node) == MEDIA_HARDDRIVE_DP)) {
      if (DevicePathNodeLength(Node) < sizeof(HARDDRIVE_DEVICE_PATH)) {
        return FALSE;
      }
      return reinterpret_cast<HARDDRIVE_DEVICE_PATH *>(Node)->SignatureType == SIGNATURE_TYPE_GUID;
    }
    if (DevicePathNodeLength(Node) < sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
      return FALSE;  // a broken node would hold the walk in place
    }
  }
  return FALSE;
}
