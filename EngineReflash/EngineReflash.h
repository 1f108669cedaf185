/** @file
  What the parts of EngineReflash share: the update context, the gates, the
  flash, the recovery state, the image files, the event log and the small
  device helpers.
**/

#ifndef ENGINE_REFLASH_H_
#define ENGINE_REFLASH_H_

#include <Zr/Pool.h>

#include "MeImageLayout.h"

extern "C" {
#include <Guid/UpdateImageHeader.h>
#include <Protocol/FirmwareUpdateManager.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace EngineReflash {

// Strings of the driver's package.
enum StringId : UINT16 {
  kStrMeTitle = 2,
  kStrIshTitle = 3,
  kStrEmpty = 5,
  kStrRestoreFailed1 = 7,
  kStrRestoreFailed2 = 8,
  kStrRestoreFailed3 = 9,
  kStrRestoreFailed4 = 10,
  kStrUpdateFailed1 = 11,
  kStrUpdateFailed2 = 12,
  kStrCorruption = 13,
  kStrDisabled1 = 14,
  kStrDisabled2 = 15,
  kStrDisabled3 = 16,
  kStrDisabled4 = 17,
  kStrContinueBoot = 18,
  kStrContinueRestore = 19,
  kStrContinue = 20,
  kStrPdtTitle = 21,
  kStrPdtNote = 22,
};

// ME event codes of the event log.
enum EventCode : UINT8 {
  kEventFlashFailed = '(',
  kEventFlashSucceeded = ')',
  kEventImageInvalid = '+',
  kEventInterrupted = '-',
  kEventNotNormal = '$',
  kEventRestoreStarted = '%',
  kEventNoImage = '*',
  kEventDisabledMode3 = '&',
  kEventStatus2Bit6 = '#',
};
constexpr UINT8 kMeEventQualifier = 0x04;

// ME recovery states.
enum RecoveryState : UINT8 {
  kStateUpdateStarted = 1,
  kStateUpdateFinished = 2,
  kStateUpdateFailed = 3,
  kStateSecond4 = 4,
  kStatePromoted = 5,
  kStateNoticeShown = 6,
  kStateUnknown = 7,
};

enum UpdateMode : UINT8 { kModeIdle = 0, kModeMe = 1, kModeIsh = 2 };

constexpr UINT8 kMeStateNormal = 5;
constexpr UINT8 kMeStateRecovery = 2;
constexpr UINT8 kMeStateDisabled = 4;

extern CONST EFI_GUID kMeImageGuid;
extern CONST EFI_GUID kIshImageGuid;
extern CONST EFI_GUID kPdtImageGuid;

/// The running update: texts, mode and progress.
struct UpdateContext {
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager;
  CHAR16 *VersionTexts[4];  ///< ME current, ME new, ISH current, ISH new
  UINT8 Mode;
  BOOLEAN Recovery;
  UINT8 LastPercent;
};
extern UpdateContext gContext;

// Status and gates.
VOID CaptureMeStatus();
BOOLEAN IsMeEnabled();
BOOLEAN IsDescriptorOverrideActive();
BOOLEAN IsRollbackAllowed();
VOID SetLocalUpdateRule(UINT8 Enable);

// Update.
EFI_STATUS PrepareUpdateContext();
VOID ReleaseVersionTexts();
CHAR16 *VersionText(const MeImage::MeVersion &Version);
VOID ShowMeUpdateProgress(UINTN Done, UINTN Total);
VOID ShowPercent(UINT8 Percent);
/// Polls the update status to its end: EFI_TIMEOUT when the percentage
/// stands still for a 30-second mark, EFI_DEVICE_ERROR for a failed poll
/// or a final ME status other than 0.
EFI_STATUS WaitForUpdateEnd(BOOLEAN StallFirst);
EFI_STATUS UpdateMeFirmware(VOID *Image, UINTN Size, BOOLEAN Recovery);
EFI_STATUS EFIAPI MeUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image);
VOID ConnectBootDevices();

// ISH and calibration data.
EFI_STATUS EFIAPI IshUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image);
EFI_STATUS EFIAPI UpdateSensorCalibration(ZR_UPDATE_IMAGE_HEADER *Image);
VOID RegisterIshDevice();
VOID RegisterPdtDevice();
VOID CacheCryptoService();

// Recovery.
EFI_STATUS GetMeRecoveryState(UINT8 *State);
EFI_STATUS SetMeRecoveryState(UINT8 State);
VOID MeRecoveryCheck();
VOID ShowUpdateFailedNotice(BOOLEAN Recovery);

// Image files.
struct FoundImage {
  EFI_HANDLE Volume;
  BOOLEAN Gpt;
  Zr::PoolPtr<UINT8> Data;
  UINTN Size;
};
/// Volumes in the stated order; *VerifyFailed tells that an image was
/// found but not authentic.
EFI_STATUS FindImageVolume(CONST CHAR16 *Name, BOOLEAN Verify, FoundImage *Found, BOOLEAN *VerifyFailed);
EFI_STATUS CopyImageFile(EFI_HANDLE Volume, BOOLEAN Gpt, CONST CHAR16 *From, CONST CHAR16 *To, BOOLEAN DeleteSource);
EFI_STATUS PromotePendingImage();
VOID DeletePendingImages();
/// Path of Name in the DEVFW folder of a GPT or another volume (pool).
CHAR16 *DevfwPath(BOOLEAN Gpt, CONST CHAR16 *Name);

// Event log and SMBIOS.
EFI_STATUS LogMeEvent(UINT8 Code, UINT8 Qualifier = kMeEventQualifier);
VOID EFIAPI AppendMeSmbiosMarker(EFI_EVENT Event, VOID *Context);
VOID CacheSmbios();

// Device helpers.
BOOLEAN VolumeLabelEquals(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Label);
EFI_STATUS DeleteFileOnVolume(EFI_HANDLE Volume, CONST CHAR16 *Path);
VOID ConnectNvmeControllers(BOOLEAN Recursive);
EFI_STATUS ConnectUsbHostsOnce();
UINT8 ReadBoardStrap();

}  // namespace EngineReflash

#endif
