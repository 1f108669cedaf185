/** @file
  Touchpad updates through the vendor's FMP driver, started from this
  driver's own firmware volume. A lower version is refused; a written image
  ends the boot with a cold reset after the package walk.
**/

#include "TouchpadFwUpdate.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/I2cIo.h>
}

extern "C" UINT8 TouchpadFwUpdateStrings[];

namespace Touchpad {

namespace {

constexpr UINTN kSkipFirstPauseUs = 250'000;
constexpr UINTN kSkipStepPauseUs = 750'000;

/// A warning: no error, and not plain success.
BOOLEAN IsWarning(EFI_STATUS Status)
{
  return !EFI_ERROR(Status) && (Status != EFI_SUCCESS);
}

/// The payload of an image handed over by the manager, with room for its version.
BOOLEAN PayloadOf(ZR_UPDATE_IMAGE_HEADER *Image, VOID **Payload, UINTN *Size)
{
  UINT32 HeaderSize = Image->Capsule.HeaderSize;
  UINT32 ImageSize = Image->Capsule.CapsuleImageSize;
  if ((HeaderSize > ImageSize) || (ImageSize - HeaderSize < kPayloadVersionOffset + sizeof(UINT32))) {
    return FALSE;
  }
  *Payload = reinterpret_cast<UINT8 *>(Image) + HeaderSize;
  *Size = ImageSize - HeaderSize;
  return TRUE;
}

UINT32 PayloadVersion(VOID *Payload)
{
  UINT32 Version = 0;
  CopyMem(&Version, static_cast<UINT8 *>(Payload) + kPayloadVersionOffset, sizeof Version);
  return Version;
}

/// Driver, FMP instance and strings of the vendor; the first error.
EFI_STATUS PrepareVendor(const Vendor &Row)
{
  EFI_STATUS Status = AddClickPadStrings();
  if (!EFI_ERROR(Status)) {
    Status = EnsureClickPadFmpDriver(Row.DriverFile);
  }
  if (!EFI_ERROR(Status) && (gTouchpad.Fmp == nullptr)) {
    Status = FindClickPadFmp(Row.ImageGuid);
  }
  return Status;
}

/// The driver, the FMP instance and the versions, up to the downgrade
/// rule. The 06CB driver keeps the version it registered with as current;
/// the 04F3 driver takes the stored record's.
EFI_STATUS BeginUpdate(const Vendor &Row, VOID *Payload, BOOLEAN RecordVersionIsCurrent)
{
  EFI_STATUS Status = PrepareVendor(Row);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!EFI_ERROR(AccessClickPadDeviceInfo(TRUE))) {
    if (RecordVersionIsCurrent) {
      gTouchpad.CurrentVersion = gTouchpad.Record.Version;
    }
    SetVersionText(&gTouchpad.CurrentText, gTouchpad.Record.Version);
  }
  gTouchpad.NewVersion = PayloadVersion(Payload);
  SetVersionText(&gTouchpad.NewText, gTouchpad.NewVersion);
  // No downgrade; an equal version is written again.
  return (gTouchpad.NewVersion < gTouchpad.CurrentVersion) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

/// The attempt told to the manager once the image passed its check.
VOID ReportAttempt(const Vendor &Row)
{
  gTouchpad.Manager->ReportUpdateStatus(Row.ImageGuid, gTouchpad.NewVersion, ZR_LAST_ATTEMPT_UNSUCCESSFUL,
                                        gTouchpad.CurrentVersion);
  SetDeviceUpdateProgressTexts(&gZrClickPadStringsGuid, gTouchpad.CurrentText, gTouchpad.NewText);
}

EFI_STATUS WriteImage(VOID *Payload, UINTN Size)
{
  CHAR16 *AbortReason = nullptr;
  EFI_STATUS Status =
    gTouchpad.Fmp->SetImage(gTouchpad.Fmp, 1, Payload, Size, nullptr, ShowDeviceUpdateProgress, &AbortReason);
  if (AbortReason != nullptr) {
    gBS->FreePool(AbortReason);
  }
  return Status;
}

EFI_STATUS FinishUpdate(const Vendor &Row)
{
  gTouchpad.Manager->ReportUpdateStatus(Row.ImageGuid, gTouchpad.NewVersion, ZR_LAST_ATTEMPT_SUCCESS,
                                        gTouchpad.NewVersion);
  gTouchpad.Record = {Row.VendorId, gTouchpad.NewVersion, 0};
  gTouchpad.ResetRequired = TRUE;
  return AccessClickPadDeviceInfo(FALSE);
}

}  // namespace

EFI_STATUS AddClickPadStrings()
{
  if (gTouchpad.Strings == nullptr) {
    gTouchpad.Strings = HiiAddPackages(&gZrClickPadStringsGuid, nullptr, TouchpadFwUpdateStrings, nullptr);
  }
  return (gTouchpad.Strings != nullptr) ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EnsureClickPadFmpDriver(EFI_GUID *FileGuid)
{
  if (gTouchpad.FmpDriverImage != nullptr) {
    return EFI_SUCCESS;
  }
  EFI_STATUS Status = StartFmpDriverFromOwnVolume(FileGuid, &gTouchpad.FmpDriverImage);
  if (EFI_ERROR(Status)) {
    gTouchpad.FmpDriverImage = nullptr;  // the next update tries again
  }
  return Status;
}

EFI_STATUS FindClickPadFmp(EFI_GUID *ImageTypeId)
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = FindFmpByImageType(ImageTypeId, &gTouchpad.Fmp, &Handle);
  if (EFI_ERROR(Status)) {
    gTouchpad.Fmp = nullptr;
  }
  return Status;
}

EFI_STATUS DisconnectTouchpadI2c()
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  EFI_HANDLE *Buffer = nullptr;
  EFI_STATUS Status = gBS->LocateHandleBuffer(ByProtocol, &gEfiI2cIoProtocolGuid, nullptr, &Count, &Buffer);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Handles.Reset(Buffer);
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_I2C_IO_PROTOCOL *I2cIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(Buffer[Index], &gEfiI2cIoProtocolGuid, reinterpret_cast<VOID **>(&I2cIo))) ||
        (I2cIo->DeviceGuid == nullptr) || !CompareGuid(I2cIo->DeviceGuid, &gZrTouchpadI2cDeviceGuid)) {
      continue;
    }
    return gBS->DisconnectController(Buffer[Index], nullptr, nullptr);
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS UpdateClickPad04F3(VOID *Payload, UINTN Size)
{
  const Vendor &Row = *FindVendor(kVendor04F3);
  EFI_STATUS Status = BeginUpdate(Row, Payload, TRUE);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 Updatable = 0;
  Status = gTouchpad.Fmp->CheckImage(gTouchpad.Fmp, 1, Payload, Size, &Updatable);
  BOOLEAN Accepted =
    IsWarning(Status) ||
    ((Status == EFI_SUCCESS) && ((Updatable & (IMAGE_UPDATABLE_INVALID | IMAGE_UPDATABLE_INVALID_OLD)) == 0));
  if (!Accepted) {
    return EFI_UNSUPPORTED;
  }
  ReportAttempt(Row);
  Status = WriteImage(Payload, Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return FinishUpdate(Row);
}

EFI_STATUS UpdateClickPad06CB(VOID *Payload, UINTN Size)
{
  const Vendor &Row = *FindVendor(kVendor06CB);
  EFI_STATUS Status = BeginUpdate(Row, Payload, FALSE);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 Updatable = 0;
  Status = gTouchpad.Fmp->CheckImage(gTouchpad.Fmp, 1, Payload, Size, &Updatable);
  if (EFI_ERROR(Status)) {
    return EFI_UNSUPPORTED;
  }
  if ((Status == EFI_SUCCESS) && ((Updatable & (IMAGE_UPDATABLE_INVALID | IMAGE_UPDATABLE_INVALID_OLD)) != 0) &&
      ((Updatable & kUpdatableVendorBit) == 0)) {
    return EFI_UNSUPPORTED;
  }
  ReportAttempt(Row);
  if (Updatable == kUpdatableSkipWrite) {
    // This answer of the vendor's check writes nothing; the progress is shown as for a write.
    gBS->Stall(kSkipFirstPauseUs);
    ShowDeviceUpdateProgress(50);
    gBS->Stall(kSkipStepPauseUs);
    ShowDeviceUpdateProgress(100);
    gBS->Stall(kSkipStepPauseUs);
  } else {
    DisconnectTouchpadI2c();
    Status = WriteImage(Payload, Size);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return FinishUpdate(Row);
}

namespace {

EFI_STATUS RunCallback(ZR_UPDATE_IMAGE_HEADER *Image, EFI_STATUS (*Update)(VOID *, UINTN))
{
  VOID *Payload = nullptr;
  UINTN Size = 0;
  if ((Image != nullptr) && ((gTouchpad.Record.Flags & kPackagePending) == 0) && PayloadOf(Image, &Payload, &Size)) {
    Update(Payload, Size);
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI ClickPadCallback04F3(ZR_UPDATE_IMAGE_HEADER *Image)
{
  return RunCallback(Image, UpdateClickPad04F3);
}

EFI_STATUS EFIAPI ClickPadCallback06CB(ZR_UPDATE_IMAGE_HEADER *Image)
{
  return RunCallback(Image, UpdateClickPad06CB);
}

}  // namespace Touchpad

extern "C" EFI_STATUS EFIAPI TouchpadUpdateEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  return Touchpad::ClickPadUpdateEntry();
}
