/** @file
  A vendor's FMP driver on the board: one image, version kept in a variable
  of its own so it survives resets; SetImage takes the payload's UINT32 at
  0x10 (camera: at 0) as the new version. opt/zr/fmp-check makes CheckImage
  answer with that Updatable value. Each driver is a file of the firmware
  volume that only the updaters start (its depex never holds).
**/

#ifndef ZR_STAND_IN_VENDOR_FMP_H_
#define ZR_STAND_IN_VENDOR_FMP_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/FirmwareManagement.h>
}

namespace VendorFmp {

/// Set by each driver's source.
struct Identity {
  CONST CHAR8 *Name;
  CONST CHAR16 *VersionVariable;
  EFI_GUID *ImageType;
  UINT32 InitialVersion;
  UINTN VersionOffset;
};
extern const Identity gIdentity;

constexpr EFI_GUID kVariableGuid = {0x2F6C1B0E, 0x7A45, 0x4C3D, {0x9E, 0x81, 0x5B, 0x0A, 0x6D, 0x3C, 0x2E, 0x19}};

inline UINT32 CurrentVersion()
{
  UINT32 Version = gIdentity.InitialVersion;
  UINTN Size = sizeof Version;
  gRT->GetVariable(MutableText(gIdentity.VersionVariable), const_cast<EFI_GUID *>(&kVariableGuid), nullptr, &Size,
                   &Version);
  return Version;
}

inline EFI_STATUS EFIAPI GetImageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINTN *Size,
                                      EFI_FIRMWARE_IMAGE_DESCRIPTOR *Info, UINT32 *DescriptorVersion, UINT8 *Count,
                                      UINTN *DescriptorSize, UINT32 *PackageVersion, CHAR16 **PackageName)
{
  if (*Size < sizeof *Info) {
    *Size = sizeof *Info;
    return EFI_BUFFER_TOO_SMALL;
  }
  ZeroMem(Info, sizeof *Info);
  Info->ImageIndex = 1;
  CopyMem(&Info->ImageTypeId, gIdentity.ImageType, sizeof(EFI_GUID));
  Info->Version = CurrentVersion();
  *Size = sizeof *Info;
  *DescriptorVersion = EFI_FIRMWARE_IMAGE_DESCRIPTOR_VERSION;
  *Count = 1;
  *DescriptorSize = sizeof *Info;
  *PackageVersion = 0xFFFFFFFF;
  if (PackageName != nullptr) {
    *PackageName = nullptr;
  }
  return EFI_SUCCESS;
}

inline EFI_STATUS EFIAPI GetImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINT8, VOID *, UINTN *)
{
  return EFI_UNSUPPORTED;
}

inline EFI_STATUS EFIAPI CheckImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINT8, CONST VOID *, UINTN, UINT32 *Updatable)
{
  *Updatable = IMAGE_UPDATABLE_VALID;
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  if (!RETURN_ERROR(QemuFwCfgFindFile("opt/zr/fmp-check", &Item, &Size)) && (Size == sizeof(UINT32))) {
    QemuFwCfgSelectItem(Item);
    QemuFwCfgReadBytes(sizeof(UINT32), Updatable);
  }
  return EFI_SUCCESS;
}

inline EFI_STATUS EFIAPI SetImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINT8, CONST VOID *Image, UINTN Size,
                                  CONST VOID *, EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS Progress, CHAR16 **)
{
  if ((Image == nullptr) || (Size < gIdentity.VersionOffset + sizeof(UINT32))) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Version = 0;
  CopyMem(&Version, static_cast<CONST UINT8 *>(Image) + gIdentity.VersionOffset, sizeof Version);
  if (Progress != nullptr) {
    Progress(50);
    Progress(100);
  }
  EFI_STATUS Status =
    gRT->SetVariable(MutableText(gIdentity.VersionVariable), const_cast<EFI_GUID *>(&kVariableGuid),
                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof Version, &Version);
  DEBUG((DEBUG_INFO, "ZR-FMP %a set-image size=%u version=0x%08x (%r)\n", gIdentity.Name, Size, Version, Status));
  return Status;
}

inline EFI_STATUS EFIAPI GetPackageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINT32 *, CHAR16 **, UINT32 *, UINT64 *,
                                        UINT64 *)
{
  return EFI_UNSUPPORTED;
}

inline EFI_STATUS EFIAPI SetPackageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, CONST VOID *, UINTN, CONST VOID *, UINT32,
                                        CONST CHAR16 *)
{
  return EFI_UNSUPPORTED;
}

inline EFI_FIRMWARE_MANAGEMENT_PROTOCOL gFmp = {GetImageInfo, GetImage,       SetImage,
                                                CheckImage,   GetPackageInfo, SetPackageInfo};

inline EFI_STATUS Start()
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gBS->InstallProtocolInterface(&Handle, &gEfiFirmwareManagementProtocolGuid, EFI_NATIVE_INTERFACE, &gFmp);
  DEBUG((DEBUG_INFO, "ZR-FMP %a started version=0x%08x (%r)\n", gIdentity.Name, CurrentVersion(), Status));
  return Status;
}

}  // namespace VendorFmp

#endif
