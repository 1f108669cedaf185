/** @file
  Method 2: the image is checked, the camera it is meant for is found by
  its USB ids, and the ISP's flash is written over the extension unit.
**/

#include "CameraFwUpdate.h"

extern "C" {
#include <Library/FmpDeviceUpdateLib.h>
}

namespace Camera {

EFI_STATUS UpdateCameraDirect(ZR_UPDATE_IMAGE_HEADER *Entry, UINTN Available)
{
  if ((Entry == nullptr) || (Available < sizeof(ZR_UPDATE_IMAGE_HEADER)) ||
      (Entry->Capsule.HeaderSize > Entry->Capsule.CapsuleImageSize) || (Entry->Capsule.CapsuleImageSize > Available)) {
    return EFI_NOT_FOUND;
  }
  Zr::ByteView Payload(reinterpret_cast<CONST UINT8 *>(Entry) + Entry->Capsule.HeaderSize,
                       Entry->Capsule.CapsuleImageSize - Entry->Capsule.HeaderSize);
  CameraImageIdentity Identity = {};
  if (EFI_ERROR(ParseCameraImageHeader(Payload, &Identity))) {
    return EFI_UNSUPPORTED;
  }
  gCamera.NewVersion = Identity.DeviceRelease;
  SetVersionText(&gCamera.NewText, gCamera.NewVersion);
  CameraIspDevice Device = {};
  EFI_STATUS Status = FindCameraById(&Device, Identity.VendorId, Identity.ProductId);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  gCamera.CurrentCameraVersion = Device.Descriptor.BcdDevice;
  SetVersionText(&gCamera.CurrentText, gCamera.CurrentCameraVersion);
  BeginCameraUpdate(gZrCameraDirectImageGuid);
  if (gCamera.CurrentCameraVersion == gCamera.NewVersion) {
    ShowUnchangedProgress();
  } else {
    Status = FlashCameraImage(&Device, Payload, ShowDeviceUpdateProgress, FALSE, CameraSignerKey());
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return CompleteCameraUpdate(gZrCameraDirectImageGuid, kMethodDirect);
}

}  // namespace Camera
