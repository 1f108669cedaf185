/** @file
  What the device-firmware updaters share: device images inside
  system-firmware capsules, the image-size limit, the FirmwareUpdate
  variable entries, verification through the update manager, the power
  check with its AC-adapter prompt, DEVFW backups, status reports and the
  hand-over of an image to the device's updater.
**/

#ifndef ZR_DEV_FW_UPDATE_LIB_H_
#define ZR_DEV_FW_UPDATE_LIB_H_

#include <Uefi.h>
#include <Guid/UpdateImageHeader.h>
#include <Protocol/FirmwareUpdateManager.h>
#include <Protocol/HiiDatabase.h>
#include <Protocol/SimpleFileSystem.h>

/// Backup directories: GPT volumes, then other volumes.
#define ZR_DEVFW_GPT_DIRECTORY   L"\\EFI\\ZR\\DEVFW\\"
#define ZR_DEVFW_OTHER_DIRECTORY L"\\ZR\\DEVFW\\"

/// AC-prompt strings of the library's own package.
#define ZR_POWER_PROMPT_STRING_OK    2
#define ZR_POWER_PROMPT_STRING_LINE1 3
#define ZR_POWER_PROMPT_STRING_LINE2 4
#define ZR_POWER_PROMPT_STRING_TITLE 5
#define ZR_POWER_PROMPT_TIMEOUT_S    30

#ifdef __cplusplus
extern "C" {
#endif

EFI_STATUS EFIAPI FindEmbeddedDeviceImage(ZR_UPDATE_IMAGE_HEADER *Capsule, ZR_UPDATE_IMAGE_HEADER **Found);
/// Twice the HalfMaxImageSize of the platform's image-size limit.
EFI_STATUS EFIAPI GetMaxImageSize(UINT64 *Size);
BOOLEAN EFIAPI IsImageSizeAllowed(UINTN Size);
VOID EFIAPI SignalFirmwareUpdateActive(BOOLEAN Active);
ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *EFIAPI GetFirmwareUpdateManager(VOID);

/// The FileName of the image's FirmwareUpdate entry as a new pool string.
EFI_STATUS EFIAPI GetDeviceFileName(ZR_UPDATE_IMAGE_HEADER *Image, CHAR16 **Name);

/// FileName + ".bin" when the entry asks for a backup and the name is one
/// plain file name; NULL otherwise.
CHAR16 *EFIAPI GetBackupFileName(ZR_UPDATE_IMAGE_HEADER *Image);

EFI_STATUS EFIAPI VerifyDeviceImage(ZR_UPDATE_IMAGE_HEADER *Image, ZR_UPDATE_IMAGE_HEADER **Verified);
VOID EFIAPI ReportDeviceUpdateStatus(ZR_UPDATE_IMAGE_HEADER *Image, UINT32 LastAttemptStatus);
EFI_STATUS EFIAPI CheckUpdatePower(VOID);
EFI_STATUS EFIAPI PromptForAcAdapter(VOID);
EFI_STATUS EFIAPI StoreDeviceImageBackup(ZR_UPDATE_IMAGE_HEADER *Image, UINT32 Size, CHAR16 *FileName);
EFI_STATUS EFIAPI PrepareEspDevfwDirectory(EFI_HANDLE Volume, UINTN Size);
EFI_STATUS EFIAPI PrepareVolumeDevfwDirectory(EFI_HANDLE Volume, UINTN Size);
EFI_STATUS EFIAPI WriteDevfwFile(EFI_HANDLE Volume, VOID *Data, UINTN Size, CHAR16 *Directory, CHAR16 *FileName);
BOOLEAN EFIAPI HasEnoughFreeSpace(EFI_FILE_PROTOCOL *Root, UINTN Size);
EFI_STATUS EFIAPI OpenOrCreateDirectory(EFI_FILE_PROTOCOL *Root, CHAR16 *Path, EFI_FILE_PROTOCOL **Dir);
CHAR16 *EFIAPI ConcatenateStrings(CONST CHAR16 *A, UINTN SizeA, CONST CHAR16 *B, UINTN SizeB);
EFI_STATUS EFIAPI UpdateDeviceFromImage(ZR_UPDATE_IMAGE_HEADER *Image);

/// Calls Callback(NULL, NULL) now when DisplayReadySignal is installed, else
/// registers it as that signal's notification at TPL_CALLBACK.
EFI_STATUS EFIAPI RunNowOrAtDisplayReady(EFI_EVENT_NOTIFY Callback);

/// TRUE when the handle's device path holds a GPT hard-drive partition node.
BOOLEAN EFIAPI IsGptPartitionHandle(EFI_HANDLE Handle);

/// A message box whose texts come from the package list PackageListGuid:
/// LineCount line ids follow (and the button id when ButtonId is 0).
EFI_STATUS EFIAPI MessageBoxByPackage(EFI_GUID *PackageListGuid, UINT16 TitleId, UINT8 TimerFlag, UINT8 Timeout,
                                      UINT16 ButtonId, UINTN LineCount, ...);
CHAR16 *EFIAPI GetStringByPackageGuid(EFI_GUID *PackageListGuid, UINT16 Id);

typedef VOID(EFIAPI *ZR_PACKAGE_LANGUAGE_VISITOR)(EFI_HII_HANDLE Package, CONST CHAR8 *Language, VOID *Context);

/// Calls Visit for each language that Package supports, in its order.
VOID EFIAPI ForEachPackageLanguage(EFI_HII_HANDLE Package, ZR_PACKAGE_LANGUAGE_VISITOR Visit, VOID *Context);

#ifdef __cplusplus
}
#endif

#endif
