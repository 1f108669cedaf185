/** @file
  The update manager: located once, asked to verify images and told the
  outcome of each update. Also the boot manager's firmware-update flag.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/PlatformBds.h>
}

namespace {

constinit ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *gUpdateManager = nullptr;

}  // namespace

extern "C" ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *EFIAPI GetFirmwareUpdateManager(VOID)
{
  if (gUpdateManager == nullptr) {
    VOID *Interface = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gZrFirmwareUpdateManagerProtocolGuid, nullptr, &Interface))) {
      gUpdateManager = static_cast<ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *>(Interface);
    }
  }
  return gUpdateManager;
}

extern "C" VOID EFIAPI SignalFirmwareUpdateActive(BOOLEAN Active)
{
  ZR_PLATFORM_BDS_PROTOCOL *Bds = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrPlatformBdsProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Bds))) &&
      (Bds->SetFirmwareUpdateActive != nullptr)) {
    Bds->SetFirmwareUpdateActive(Active);
  }
}

extern "C" EFI_STATUS EFIAPI VerifyDeviceImage(ZR_UPDATE_IMAGE_HEADER *Image, ZR_UPDATE_IMAGE_HEADER **Verified)
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if ((Image == nullptr) || (Verified == nullptr) || (Manager == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  PcdSetBoolS(PcdVerifyImageFlag, FALSE);
  EFI_STATUS Status = Manager->VerifyImage(Image, Image->Capsule.CapsuleImageSize);
  PcdSetBoolS(PcdVerifyImageFlag, TRUE);
  if (!EFI_ERROR(Status)) {
    *Verified = Image;
    return Status;
  }
  // A signed wrapper around the same device's image: try the inner one,
  // but only when it lies wholly inside the outer image.
  UINT32 HeaderSize = Image->Capsule.HeaderSize;
  UINT32 ImageSize = Image->Capsule.CapsuleImageSize;
  if ((HeaderSize > ImageSize) || (ImageSize - HeaderSize < sizeof(ZR_UPDATE_IMAGE_HEADER))) {
    return Status;
  }
  auto *Inner = reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(reinterpret_cast<UINT8 *>(Image) + HeaderSize);
  if (!DevFw::SameGuid(Inner->Capsule.CapsuleGuid, Image->Capsule.CapsuleGuid) ||
      (Inner->Capsule.CapsuleImageSize > ImageSize - HeaderSize)) {
    return Status;
  }
  Status = Manager->VerifyImage(Inner, Inner->Capsule.CapsuleImageSize);
  if (!EFI_ERROR(Status)) {
    *Verified = Inner;
  }
  return Status;
}

extern "C" VOID EFIAPI ReportDeviceUpdateStatus(ZR_UPDATE_IMAGE_HEADER *Image, UINT32 LastAttemptStatus)
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if ((Image == nullptr) || (Manager == nullptr)) {
    return;
  }
  UINT32 VersionA = 0, VersionB = 0, Current = 0;
  if (EFI_ERROR(Manager->GetVersionInfo(&Image->Capsule.CapsuleGuid, &VersionA, &VersionB, &Current))) {
    return;
  }
  UINT32 Attempted = Image->Version;
  EFI_GUID SystemFirmware = DevFw::SystemFirmwareGuid();
  if (!DevFw::IsZeroGuid(SystemFirmware) && DevFw::SameGuid(Image->Capsule.CapsuleGuid, SystemFirmware)) {
    ZR_UPDATE_IMAGE_HEADER *Embedded = nullptr;
    if (EFI_ERROR(FindEmbeddedDeviceImage(Image, &Embedded))) {
      return;
    }
    Attempted = Embedded->Version;
  }
  Manager->ReportUpdateStatus(&Image->Capsule.CapsuleGuid, Attempted, LastAttemptStatus, Current);
}
