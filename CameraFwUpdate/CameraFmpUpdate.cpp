/** @file
  Method 1: the camera vendor's FMP driver, started from this driver's own
  firmware volume, writes the image. Its FMP interface is removed after an
  attempt that passed CheckImage.
**/

#include "CameraFwUpdate.h"

extern "C" {
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace Camera {

namespace {

constexpr UINTN kAfterSetImageUs = 150'000;

VOID ForgetFmp()
{
  if (!EFI_ERROR(gBS->UninstallMultipleProtocolInterfaces(gCamera.FmpHandle, &gEfiFirmwareManagementProtocolGuid,
                                                          gCamera.Fmp, nullptr))) {
    gCamera.Fmp = nullptr;
    gCamera.FmpHandle = nullptr;
  }
}

}  // namespace

EFI_STATUS StartVendorFmpDriver()
{
  if (gCamera.FmpDriverImage != nullptr) {
    return EFI_SUCCESS;
  }
  return StartFmpDriverFromOwnVolume(&gZrCameraFmpDriverFileGuid, &gCamera.FmpDriverImage);
}

EFI_STATUS ReadFmpCameraVersion()
{
  UINT32 Version = 0;
  EFI_STATUS Status = ReadFmpImageVersion(gCamera.Fmp, &Version);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  gCamera.CurrentCameraVersion = Version;
  SetVersionText(&gCamera.CurrentText, Version);
  return EFI_SUCCESS;
}

EFI_STATUS UpdateCameraViaFmp(VOID *Payload, UINTN Size)
{
  if (gCamera.Fmp == nullptr) {
    EFI_STATUS Status = FindFmpByImageType(&gZrCameraFmpImageGuid, &gCamera.Fmp, &gCamera.FmpHandle);
    if (EFI_ERROR(Status)) {
      gCamera.Fmp = nullptr;
      gCamera.FmpHandle = nullptr;
      return Status;
    }
  }
  UINT32 Updatable = 0;
  EFI_STATUS Status = gCamera.Fmp->CheckImage(gCamera.Fmp, 1, Payload, Size, &Updatable);
  if (EFI_ERROR(Status) || ((Updatable & IMAGE_UPDATABLE_INVALID) != 0)) {
    return EFI_UNSUPPORTED;
  }
  Status = ReadFmpCameraVersion();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  BeginCameraUpdate(gZrCameraFmpImageGuid);
  if (gCamera.CurrentCameraVersion == gCamera.NewVersion) {
    ShowUnchangedProgress();
  } else {
    CHAR16 *AbortReason = nullptr;
    Status = gCamera.Fmp->SetImage(gCamera.Fmp, 1, Payload, Size, nullptr, ShowDeviceUpdateProgress, &AbortReason);
    if (AbortReason != nullptr) {
      gBS->FreePool(AbortReason);
    }
    gBS->Stall(kAfterSetImageUs);
    if (Status != EFI_SUCCESS) {
      ForgetFmp();
      return Status;
    }
  }
  Status = CompleteCameraUpdate(gZrCameraFmpImageGuid, kMethodFmp);
  ForgetFmp();
  return Status;
}

}  // namespace Camera
