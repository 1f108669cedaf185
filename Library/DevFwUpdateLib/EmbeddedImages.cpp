/** @file
  Device images inside system-firmware capsules and the image-size limit.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ImageSizeLimit.h>
}

namespace DevFw {

EFI_GUID SystemFirmwareGuid()
{
  EFI_GUID Guid = {};
  CONST VOID *Pcd = PcdGetPtr(PcdSystemFirmwareImageGuid);
  if (Pcd != nullptr) {
    CopyMem(&Guid, Pcd, sizeof Guid);
  }
  return Guid;
}

}  // namespace DevFw

extern "C" EFI_STATUS EFIAPI GetMaxImageSize(UINT64 *Size)
{
  if (Size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_IMAGE_SIZE_LIMIT_PROTOCOL *Limit = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrImageSizeLimitProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Limit));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<ZR_IMAGE_LIMIT_RECORD> Record = Zr::AllocateZeroed<ZR_IMAGE_LIMIT_RECORD>();
  if (!Record) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = Limit->GetLimitRecord(Record.Get());
  if (!EFI_ERROR(Status)) {
    *Size = (Record->HalfMaxImageSize > MAX_UINT64 / 2) ? MAX_UINT64 : Record->HalfMaxImageSize * 2;
  }
  return Status;
}

extern "C" BOOLEAN EFIAPI IsImageSizeAllowed(UINTN Size)
{
  UINT64 Max = 0;
  return (Size != 0) && !EFI_ERROR(GetMaxImageSize(&Max)) && (Size <= Max);
}

extern "C" EFI_STATUS EFIAPI FindEmbeddedDeviceImage(ZR_UPDATE_IMAGE_HEADER *Capsule, ZR_UPDATE_IMAGE_HEADER **Found)
{
  if ((Found == nullptr) || (Capsule == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  DevFw::EmbeddedImageQuery Query = {};
  Query.SystemFirmwareGuid = DevFw::SystemFirmwareGuid();
  if (DevFw::IsZeroGuid(Query.SystemFirmwareGuid) ||
      !DevFw::SameGuid(Capsule->Capsule.CapsuleGuid, Query.SystemFirmwareGuid)) {
    return EFI_UNSUPPORTED;
  }
  CONST VOID *Embedded = PcdGetPtr(PcdEmbeddedImageGuid);
  if (Embedded != nullptr) {
    CopyMem(&Query.EmbeddedGuid, Embedded, sizeof(EFI_GUID));
  }
  Query.MaxCount = PcdGet16(PcdEmbeddedImageMaxCount);
  UINT32 Header = Capsule->Capsule.HeaderSize;
  UINT32 Image = Capsule->Capsule.CapsuleImageSize;
  Query.SizeAllowed = (Header <= Image) && IsImageSizeAllowed(Image - Header);

  UINTN Offset = 0;
  EFI_STATUS Status = DevFw::FindEmbeddedImage(DevFw::ImageView(Capsule), Query, &Offset);
  if (!EFI_ERROR(Status)) {
    *Found = reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(reinterpret_cast<UINT8 *>(Capsule) + Offset);
  }
  return Status;
}
