/** @file
  What the device updaters that flash through a vendor's FMP driver share:
  starting that driver from the own firmware volume, finding its FMP
  instance and the progress callback handed to SetImage. Also the
  pending-update-command status, which the PD updater reads as well.
**/

#ifndef ZR_FMP_DEVICE_UPDATE_LIB_H_
#define ZR_FMP_DEVICE_UPDATE_LIB_H_

#include <Uefi.h>
#include <Protocol/FirmwareManagement.h>

/// FwUpdateCmdSts bit 0: a firmware-update command is pending for this boot.
#define ZR_FW_UPDATE_CMD_PENDING BIT0

/// Size of the buffer that GetImageInfo is given.
#define ZR_FMP_IMAGE_INFO_BUFFER_SIZE 4096

/// Status strings of the module's own package that the progress box shows.
#define ZR_DEVICE_PROGRESS_LINE_ID  3
#define ZR_DEVICE_PROGRESS_TITLE_ID 2

#ifdef __cplusplus
extern "C" {
#endif

/// Sets *Value to 0, then reads FwUpdateCmdSts into it.
EFI_STATUS EFIAPI ReadFwUpdateCmdSts(UINT32 *Value);

/// Loads and starts the driver file FileGuid of the own image's firmware
/// volume. *ImageHandle must be NULL on entry; it holds the loaded image
/// afterwards (NULL when it could not be loaded).
EFI_STATUS EFIAPI StartFmpDriverFromOwnVolume(CONST EFI_GUID *FileGuid, EFI_HANDLE *ImageHandle);

/// The first FMP instance whose first image descriptor has ImageTypeId.
/// EFI_UNSUPPORTED when instances answer with other types only.
EFI_STATUS EFIAPI FindFmpByImageType(CONST EFI_GUID *ImageTypeId, EFI_FIRMWARE_MANAGEMENT_PROTOCOL **Fmp,
                                     EFI_HANDLE *Handle);

/// Version of the first image descriptor of Fmp.
EFI_STATUS EFIAPI ReadFmpImageVersion(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *Fmp, UINT32 *Version);

/// What ShowDeviceUpdateProgress shows: the module's string package and the
/// two version texts (kept by the caller while an update runs).
VOID EFIAPI SetDeviceUpdateProgressTexts(CONST EFI_GUID *PackageGuid, CHAR16 *CurrentText, CHAR16 *NewText);

/// EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS through the update manager.
EFI_STATUS EFIAPI ShowDeviceUpdateProgress(UINTN Completion);

#ifdef __cplusplus
}
#endif

#endif
