/** @file
  Finding a vendor's FMP instance by the type of its first image.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

/// GetImageInfo into a buffer of the fixed size; the first descriptor.
EFI_STATUS FirstDescriptor(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *Fmp, UINT8 *Buffer,
                           EFI_FIRMWARE_IMAGE_DESCRIPTOR **Descriptor)
{
  UINTN Size = ZR_FMP_IMAGE_INFO_BUFFER_SIZE;
  UINT32 DescriptorVersion = 0;
  UINT8 Count = 0;
  UINTN DescriptorSize = 0;
  UINT32 PackageVersion = 0;
  CHAR16 *PackageName = nullptr;
  EFI_STATUS Status = Fmp->GetImageInfo(Fmp, &Size, reinterpret_cast<EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Buffer),
                                        &DescriptorVersion, &Count, &DescriptorSize, &PackageVersion, &PackageName);
  if (PackageName != nullptr) {
    FreePool(PackageName);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Count == 0) || (Size > ZR_FMP_IMAGE_INFO_BUFFER_SIZE) || (Size < sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR))) {
    return EFI_UNSUPPORTED;
  }
  *Descriptor = reinterpret_cast<EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Buffer);
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI FindFmpByImageType(CONST EFI_GUID *ImageTypeId, EFI_FIRMWARE_MANAGEMENT_PROTOCOL **Fmp,
                                                EFI_HANDLE *Handle)
{
  if ((ImageTypeId == nullptr) || (Fmp == nullptr) || (Handle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::PoolPtr<UINT8> Buffer(static_cast<UINT8 *>(AllocateZeroPool(ZR_FMP_IMAGE_INFO_BUFFER_SIZE)));
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  EFI_STATUS Status =
    gBS->LocateHandleBuffer(ByProtocol, &gEfiFirmwareManagementProtocolGuid, nullptr, &Count, &Handles);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<EFI_HANDLE> Owned(Handles);
  Status = EFI_NOT_FOUND;
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_FIRMWARE_MANAGEMENT_PROTOCOL *Candidate = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiFirmwareManagementProtocolGuid,
                                      reinterpret_cast<VOID **>(&Candidate)))) {
      continue;
    }
    EFI_FIRMWARE_IMAGE_DESCRIPTOR *Descriptor = nullptr;
    if (EFI_ERROR(FirstDescriptor(Candidate, Buffer.Get(), &Descriptor))) {
      continue;
    }
    // The descriptor's GUID need not be 8-byte aligned.
    if (CompareMem(&Descriptor->ImageTypeId, ImageTypeId, sizeof(EFI_GUID)) == 0) {
      *Fmp = Candidate;
      *Handle = Handles[Index];
      return EFI_SUCCESS;
    }
    Status = EFI_UNSUPPORTED;
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI ReadFmpImageVersion(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *Fmp, UINT32 *Version)
{
  if ((Fmp == nullptr) || (Version == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::PoolPtr<UINT8> Buffer(static_cast<UINT8 *>(AllocateZeroPool(ZR_FMP_IMAGE_INFO_BUFFER_SIZE)));
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_FIRMWARE_IMAGE_DESCRIPTOR *Descriptor = nullptr;
  EFI_STATUS Status = FirstDescriptor(Fmp, Buffer.Get(), &Descriptor);
  if (!EFI_ERROR(Status)) {
    *Version = Descriptor->Version;
  }
  return Status;
}
