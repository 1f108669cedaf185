/** @file
  Handing an image to the DeviceUpdaterProtocol instance of its device:
  verification, the power check once per boot, the backup copy and the
  apply call.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DeviceUpdater.h>
}

namespace {

constinit BOOLEAN gPowerCheckDone = FALSE;
constinit EFI_STATUS gPowerStatus = EFI_NOT_READY;

EFI_STATUS PowerForUpdate()
{
  if (!gPowerCheckDone) {
    gPowerStatus = CheckUpdatePower();
    if (EFI_ERROR(gPowerStatus)) {
      gPowerStatus = PromptForAcAdapter();
    }
    gPowerCheckDone = TRUE;
  }
  return gPowerStatus;
}

ZR_DEVICE_UPDATER_PROTOCOL *UpdaterOn(EFI_HANDLE Handle)
{
  VOID *Interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gZrDeviceUpdaterProtocolGuid, &Interface))) {
    return nullptr;
  }
  return static_cast<ZR_DEVICE_UPDATER_PROTOCOL *>(Interface);
}

/// FirmwareUpdateActive for as long as this lives.
class UpdateActiveScope {
public:
  UpdateActiveScope() { SignalFirmwareUpdateActive(TRUE); }
  ~UpdateActiveScope() { SignalFirmwareUpdateActive(FALSE); }
  UpdateActiveScope(const UpdateActiveScope &) = delete;
  UpdateActiveScope &operator=(const UpdateActiveScope &) = delete;
};

}  // namespace

extern "C" EFI_STATUS EFIAPI UpdateDeviceFromImage(ZR_UPDATE_IMAGE_HEADER *Image)
{
  if (Image == nullptr) {
    return EFI_UNSUPPORTED;
  }
  UpdateActiveScope Active;
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  EFI_STATUS Status =
    gBS->LocateHandleBuffer(ByProtocol, &gZrDeviceUpdaterProtocolGuid, nullptr, &Count, Handles.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }

  // First pass: every instance of the device must accept the image and
  // the power must suffice.
  Status = EFI_SUCCESS;
  for (UINTN Index = 0; (Index < Count) && (Status != EFI_SECURITY_VIOLATION); Index++) {
    ZR_DEVICE_UPDATER_PROTOCOL *Updater = UpdaterOn(Handles[Index]);
    if (Updater == nullptr) {
      Status = EFI_UNSUPPORTED;
      continue;
    }
    if (!DevFw::SameGuid(Updater->DeviceGuid, Image->Capsule.CapsuleGuid)) {
      continue;
    }
    ZR_UPDATE_IMAGE_HEADER *Verified = nullptr;
    if (EFI_ERROR(VerifyDeviceImage(Image, &Verified))) {
      Status = EFI_SECURITY_VIOLATION;
      break;
    }
    Status = PowerForUpdate();
    if (EFI_ERROR(Status)) {
      ReportDeviceUpdateStatus(Verified, ZR_LAST_ATTEMPT_PWR_EVT_BATT);
      break;
    }
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }

  // Second pass: the first instance of the device gets the image.
  for (UINTN Index = 0; Index < Count; Index++) {
    ZR_DEVICE_UPDATER_PROTOCOL *Updater = UpdaterOn(Handles[Index]);
    if ((Updater == nullptr) || !DevFw::SameGuid(Updater->DeviceGuid, Image->Capsule.CapsuleGuid)) {
      continue;
    }
    ZR_UPDATE_IMAGE_HEADER *Verified = nullptr;
    if (EFI_ERROR(VerifyDeviceImage(Image, &Verified))) {
      return EFI_SECURITY_VIOLATION;
    }
    Zr::PoolPtr<CHAR16> BackupName(GetBackupFileName(Verified));
    if (BackupName && (Verified->Capsule.CapsuleImageSize != 0)) {
      StoreDeviceImageBackup(Verified, Verified->Capsule.CapsuleImageSize, BackupName.Get());
    }
    Status = Updater->ApplyImage(Verified);
    if (Status == EFI_OUT_OF_RESOURCES) {
      ReportDeviceUpdateStatus(Verified, ZR_LAST_ATTEMPT_OUT_OF_RESOURCES);
    }
    return Status;
  }
  return EFI_SUCCESS;
}
