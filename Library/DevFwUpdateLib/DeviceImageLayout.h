/** @file
  Pure parts of the device-firmware library: the embedded-image table of a
  system-firmware capsule and the entries of the FirmwareUpdate variable.
  Every size, offset and count comes from outside and is checked here.
**/

#ifndef DEV_FW_DEVICE_IMAGE_LAYOUT_H_
#define DEV_FW_DEVICE_IMAGE_LAYOUT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/UpdateImageHeader.h>
}

namespace DevFw {

/// Embedded images start this far behind the start of the table.
constexpr UINTN kEmbeddedImagesOffset = 512;

#pragma pack(push, 1)
struct FirmwareUpdateEntry {
  EFI_GUID DeviceGuid;
  UINT8 Unused1[24];
  UINT32 Flags;
  UINT8 Unused2[64];
  CHAR8 FileName[64];
};
#pragma pack(pop)
static_assert(sizeof(FirmwareUpdateEntry) == 172, "FirmwareUpdate entry");
static_assert(OFFSET_OF(FirmwareUpdateEntry, Flags) == 40, "flags at 40");
static_assert(OFFSET_OF(FirmwareUpdateEntry, FileName) == 108, "file name at 108");

constexpr UINTN kFirmwareUpdateEntriesOffset = 16;
constexpr UINT32 kKeepBackupFlag = BIT2;

struct EmbeddedImageQuery {
  EFI_GUID SystemFirmwareGuid;  ///< all zero: no system-firmware capsules
  EFI_GUID EmbeddedGuid;
  UINT16 MaxCount;
  BOOLEAN SizeAllowed;  ///< the image-size limit's verdict on ImageSize - HeaderSize
};

BOOLEAN IsZeroGuid(CONST EFI_GUID &Guid);
BOOLEAN SameGuid(CONST EFI_GUID &A, CONST EFI_GUID &B);

/// Offset of the first embedded image with EmbeddedGuid. EFI_UNSUPPORTED
/// for a capsule that is not system firmware, EFI_INVALID_PARAMETER for a
/// table that does not fit or has a forbidden count, EFI_NOT_FOUND when no
/// sound entry matches.
EFI_STATUS FindEmbeddedImage(Zr::ByteView Capsule, CONST EmbeddedImageQuery &Query, UINTN *Offset);

/// The first entry for Device that lies wholly inside the variable.
CONST FirmwareUpdateEntry *FindFirmwareUpdateEntry(Zr::ByteView Variable, CONST EFI_GUID &Device);

/// Length of the entry's NUL-terminated name; FALSE when it has no NUL.
BOOLEAN FileNameLength(CONST FirmwareUpdateEntry &Entry, UINTN *Length);

/// TRUE when Name names one file in the directory it is put in: no path
/// separator and no "..".
BOOLEAN IsPlainFileName(CONST CHAR8 *Name, UINTN Length);

}  // namespace DevFw

#endif
