/** @file
  The one erase / program / verify core under every camera flashing
  sequence, and the sequences' entry points.
**/

#ifndef CAMERA_FLASH_CORE_H_
#define CAMERA_FLASH_CORE_H_

#include "CameraImageFormat.h"
#include "ImageDigest.h"
#include "SpiFlash.h"

extern "C" {
#include <Protocol/FirmwareManagement.h>
}

namespace Camera {

using ProgressFunction = EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS;

/// The flash the ISP addresses: 512 KB.
constexpr UINT32 kFlashSize = 0x80000;
constexpr UINT16 kFlashSectors = kFlashSize / kFlashSectorSize;

VOID ReportProgress(ProgressFunction Progress, UINTN Percent);

/// TRUE when Data holds the Length characters of Text at Offset.
BOOLEAN TextAt(Zr::ByteView Data, UINTN Offset, const char *Text, UINTN Length);

/// Erases sectors [First, First + Count), each tried 1 + Retries times with
/// PauseUs between tries.
EFI_STATUS EraseSectors(const CameraIspDevice &Device, UINT32 First, UINT32 Count, UINTN Retries, UINTN PauseUs);

/// Programs Data[From, To) at FlashBase + offset, one chunk at a time; a
/// chunk that reaches past Data is padded with 0xFF. With Retry each chunk
/// is tried twice. Progress gets offset * 100 / Total before each chunk
/// (none when Total is 0).
EFI_STATUS ProgramRange(const CameraIspDevice &Device, Zr::ByteView Data, UINTN From, UINTN To, UINT32 FlashBase,
                        UINT16 Chunk, BOOLEAN Retry, ProgressFunction Progress, UINTN Total);

/// Reads Data[From, To) back from FlashBase + offset (each read tried twice)
/// and compares: EFI_INVALID_PARAMETER on a difference.
EFI_STATUS VerifyRange(const CameraIspDevice &Device, Zr::ByteView Data, UINTN From, UINTN To, UINT32 FlashBase,
                       UINT16 Chunk);

/// The one-pass write that every sequence ends with: erase, the body from
/// the second chunk on, read-back, then the first chunk. Placeholder (one
/// chunk, or empty) stands at address 0 while the body is written.
EFI_STATUS WriteImageFirstChunkLast(const CameraIspDevice &Device, Zr::ByteView Image, Zr::ByteView Placeholder,
                                    ProgressFunction Progress);

/// Loads the command set of FlashType, erases every sector of [Start, End)
/// and programs Buffer[Start, End) there; no read-back, no repetition.
EFI_STATUS WriteIspFlashRange(const CameraIspDevice &Device, Zr::ByteView Buffer, UINT8 FlashType, UINTN Start,
                              UINTN End);

EFI_STATUS FlashCameraImage(CameraIspDevice *Device, Zr::ByteView Image, ProgressFunction Progress, BOOLEAN Restart,
                            const CameraKeySet &Key256);
EFI_STATUS UpdateDualRegionImage(CameraIspDevice *Device, Zr::MutableByteView Image, ProgressFunction Progress);
/// The p/q sequence. HandedOver: the result is FlashImageWithTrailer's,
/// which has ended with its own progress, restart and wait; otherwise the
/// caller ends the update.
EFI_STATUS FlashBankFamilyImage(CameraIspDevice *Device, UINT8 Family, UINT8 FlashType, Zr::ByteView Image,
                                ProgressFunction Progress, const CameraKeySet &Key256, BOOLEAN *HandedOver);
EFI_STATUS FlashImageWithTrailer(CameraIspDevice *Device, Zr::ByteView Image, CONST UINT8 *Trailer,
                                 UINT16 TrailerLength, ProgressFunction Progress, const CameraKeySet &Key256);
EFI_STATUS UpdateDualBankImage(CameraIspDevice *Device, Zr::ByteView Image, CONST UINT8 *Trailer, UINT32 TrailerLength,
                               ProgressFunction Progress, const CameraKeySet &Key256);

}  // namespace Camera

#endif
