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

extern "C" BOOLEAN EFIAPI IsImageSizeAllowed(UINTN Size)
{
  if (Size == 0) {
    return FALSE;
  }
  ZR_IMAGE_SIZE_LIMIT_PROTOCOL *Limit = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrImageSizeLimitProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Limit)))) {
    return FALSE;
  }
  Zr::PoolPtr<ZR_IMAGE_LIMIT_RECORD> Record = Zr::AllocateZeroed<ZR_IMAGE_LIMIT_RECORD>();
  if (!Record || EFI_ERROR(Limit->GetLimitRecord(Record.Get()))) {
    return FALSE;
  }
  UINT64 Half = Record->HalfMaxImageSize;
  return (Half >= MAX_UINT64 / 2) || (Size <= Half * 2);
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
