/** @file
  What the parts of CameraFwUpdate share: the camera records, the driver
  state and the update paths through the vendor's FMP driver and over the
  ISP's extension unit.
**/

#ifndef CAMERA_FW_UPDATE_H_
#define CAMERA_FW_UPDATE_H_

#include "FlashCore.h"

extern "C" {
#include <Guid/UpdateImageHeader.h>
#include <Protocol/DevicePath.h>
#include <Protocol/FirmwareUpdateManager.h>
}

namespace Camera {

enum : UINT8 {
  kMethodFmp = 1,
  kMethodDirect = 2,
};

#pragma pack(push, 1)
struct CameraInfoEntry {
  UINT8 Method;
  UINT32 Version;
  UINT16 VendorId;
  UINT16 ProductId;
};
struct DeviceFirmwareRecord {
  UINT32 Kind;  ///< 1
  UINT32 Reserved;
  UINT32 Version;
};
#pragma pack(pop)
static_assert(sizeof(CameraInfoEntry) == 9, "camera info entry");
static_assert(sizeof(DeviceFirmwareRecord) == 12, "device firmware record");

constexpr UINTN kMaxCameras = 2;
constexpr UINTN kVersionTextBytes = 80;
constexpr UINT32 kListEntrySignature = SIGNATURE_32('C', 'D', 'I', 'L');

struct CameraListEntry {
  UINT32 Signature;
  LIST_ENTRY Link;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT16 DeviceRelease;
  EFI_DEVICE_PATH_PROTOCOL *DevicePath;
};

/// Driver state shared by the inventory and the update paths.
struct DriverState {
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager;
  EFI_HII_HANDLE Strings;
  EFI_HANDLE FmpDriverImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL *Fmp;
  EFI_HANDLE FmpHandle;
  UINT32 CameraRecordVersion;
  UINT32 AttemptVersion;
  UINT32 NewVersion;
  UINT32 CurrentCameraVersion;
  CHAR16 *CurrentText;
  CHAR16 *NewText;
  BOOLEAN MarkerInstalled;
};
extern DriverState gCamera;

// Inventory and records.
CHAR16 *FormatCameraVersion(UINT32 Version);
UINT8 InventoryUsbCameras();
BOOLEAN IsCameraListed(EFI_DEVICE_PATH_PROTOCOL *Path);
VOID FreeCameraList();
VOID WriteCameraVersionText(CONST CHAR16 *Text);
EFI_STATUS WriteCameraInfo(CONST VOID *Data, UINTN Size);
/// CameraInfo as stored (Size: its bytes); a record without a whole first entry is unreadable.
EFI_STATUS ReadCameraInfo(CameraInfoEntry (&Entries)[kMaxCameras], UINTN *Size);
/// The Camera record; one of another size is unreadable.
EFI_STATUS ReadCameraRecord(DeviceFirmwareRecord *Record);
/// Entry 0 of CameraInfo := {Method, Version}, when the record is there.
VOID RewriteCameraInfo(UINT8 Method, UINT32 Version);
VOID EFIAPI OnCameraInventoryPoint(EFI_EVENT Event, VOID *Context);
VOID EFIAPI OnSetupEntry(EFI_EVENT Event, VOID *Context);

/// The current or new text replaced by the text of Version.
VOID SetVersionText(CHAR16 **Text, UINT32 Version);

// Registration and updates.
VOID EFIAPI OnUpdateManagerReady(EFI_EVENT Event, VOID *Context);
VOID EFIAPI SetCameraEcFlag(EFI_EVENT Event, VOID *Context);
EFI_STATUS RegisterCamera(UINT32 CurrentVersion, const CameraInfoEntry &Entry);
EFI_STATUS EFIAPI CameraUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image);
EFI_STATUS ApplyCameraImages(Zr::ByteView Bundle, CONST EFI_GUID &Guid);
EFI_STATUS UpdateCameraViaFmp(VOID *Payload, UINTN Size);
EFI_STATUS ReadFmpCameraVersion();
EFI_STATUS UpdateCameraDirect(ZR_UPDATE_IMAGE_HEADER *Entry, UINTN Available);
EFI_STATUS StartVendorFmpDriver();
VOID BroadcastCameraUpdated();
/// Before a write: the progress texts, and "unsuccessful" with the manager until it succeeds.
VOID BeginCameraUpdate(CONST EFI_GUID &Device);
/// An image of the running version is not written: the progress runs to 100 % in 5 % steps.
VOID ShowUnchangedProgress();
/// After the write: success with the new version, the signal, and CameraInfo entry 0 rewritten.
EFI_STATUS CompleteCameraUpdate(CONST EFI_GUID &Device, UINT8 Method);
VOID InstallPendingWorkMarker();

/// The 256-bit key set of the image signer, from the build settings.
const CameraKeySet &CameraSignerKey();

/// Bundle entries: each entry's ImageSize must be at least its header and
/// fit what is left; FALSE ends the walk.
BOOLEAN NextBundleEntry(Zr::ByteView Bundle, UINTN Offset, ZR_UPDATE_IMAGE_HEADER **Entry);

}  // namespace Camera

#endif
