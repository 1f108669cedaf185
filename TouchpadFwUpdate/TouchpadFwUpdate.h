/** @file
  What the parts of TouchpadFwUpdate share: the touchpad record, the vendor
  table and the update package walk.
**/

#ifndef TOUCHPAD_FW_UPDATE_H_
#define TOUCHPAD_FW_UPDATE_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/UpdateImageHeader.h>
#include <Protocol/FirmwareManagement.h>
#include <Protocol/FirmwareUpdateManager.h>
}

namespace Touchpad {

#pragma pack(push, 1)
struct ClickPadDeviceInfoRecord {
  UINT16 VendorId;
  UINT32 Version;
  UINT32 Flags;  ///< bit 0: an update from the update package is pending
};
#pragma pack(pop)
static_assert(sizeof(ClickPadDeviceInfoRecord) == 10, "touchpad record");

constexpr UINT32 kPackagePending = BIT0;
constexpr UINT32 kInitialVersion = 0x14010000;
constexpr UINT16 kVendor04F3 = 0x04F3;
constexpr UINT16 kVendor06CB = 0x06CB;
constexpr UINTN kPayloadVersionOffset = 0x10;
constexpr UINT32 kUpdatableVendorBit = 0x10000;
constexpr UINT32 kUpdatableSkipWrite = 0x10002;

struct Vendor {
  UINT16 VendorId;
  EFI_GUID *ImageGuid;
  EFI_GUID *DriverFile;
  ZR_DEVICE_UPDATE_CALLBACK Callback;
};

/// The vendor's row; NULL for a vendor id not served.
const Vendor *FindVendor(UINT16 VendorId);

struct DriverState {
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL *Fmp;
  EFI_HANDLE FmpDriverImage;
  EFI_HII_HANDLE Strings;
  ClickPadDeviceInfoRecord Record;
  UINT32 CurrentVersion;
  UINT32 NewVersion;
  CHAR16 *CurrentText;
  CHAR16 *NewText;
  BOOLEAN ResetRequired;
  BOOLEAN RecordChecked;  ///< the record check at PreBootTasksReady has run
  BOOLEAN WalkDeferred;   ///< the display came first; the walk waits for the check
};
extern DriverState gTouchpad;

EFI_STATUS AccessClickPadDeviceInfo(BOOLEAN Read);
CHAR16 *FormatClickPadVersion(UINT32 Version);
VOID SetVersionText(CHAR16 **Text, UINT32 Version);
EFI_STATUS AddClickPadStrings();
EFI_STATUS RegisterClickPad(UINT32 CurrentVersion, EFI_GUID *DeviceGuid, ZR_DEVICE_UPDATE_CALLBACK Callback);
VOID EFIAPI OnClickPadVidPid(EFI_EVENT Event, VOID *Context);
VOID EFIAPI OnClickPadBundlePoint(EFI_EVENT Event, VOID *Context);
EFI_STATUS EFIAPI ClickPadCallback04F3(ZR_UPDATE_IMAGE_HEADER *Image);
EFI_STATUS EFIAPI ClickPadCallback06CB(ZR_UPDATE_IMAGE_HEADER *Image);
EFI_STATUS UpdateClickPad04F3(VOID *Payload, UINTN Size);
EFI_STATUS UpdateClickPad06CB(VOID *Payload, UINTN Size);
EFI_STATUS DisconnectTouchpadI2c();
EFI_STATUS EnsureClickPadFmpDriver(EFI_GUID *FileGuid);
EFI_STATUS FindClickPadFmp(EFI_GUID *ImageTypeId);
EFI_STATUS ClickPadUpdateEntry();

/// The update-package entry for Wanted: entries from offset 0x200, the
/// system-firmware entry skipped by its own size plus 0x200, others by their
/// image size. An entry of size 0 or one reaching past the package ends the
/// walk without a result.
BOOLEAN FindPackageEntry(Zr::ByteView Package, CONST EFI_GUID &Wanted, CONST EFI_GUID &SystemFirmware,
                         Zr::ByteView *Entry);

}  // namespace Touchpad

#endif
