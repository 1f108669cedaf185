/** @file
  Family n with a dual-region layout: the region header in flash sector 7
  says where the running region lies; a new image goes to the region it
  names, the camera's calibration data is carried into the image, and the
  header is rewritten with the digests the ISP computed.
**/

#include "FlashCore.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace Camera {

namespace {

constexpr UINTN kWorkSize = 0x10000;
constexpr UINT32 kHeaderAddress = 0x7000;
constexpr UINT16 kHeaderSector = kHeaderAddress / kFlashSectorSize;
constexpr UINTN kSelector = 0x41;
constexpr UINTN kRegionRecord1 = 0x60;
constexpr UINTN kRegionRecord2 = 0xA0;
constexpr UINTN kRecordStart = 4;
constexpr UINTN kRecordFlag = 0x0B;
constexpr UINTN kRecordDigest = 0x0C;
constexpr UINTN kCalibrationBase = 0x3000;
constexpr UINTN kCalibrationMarker = 0xC00;
constexpr UINTN kCalibrationLength = 0x900;
constexpr UINTN kBusyPollUs = 20'000;

constexpr UINT8 kDefaultRegionHeader[0xCC] = {
  // 0x00: header
  0x43,
  0x59,
  0x01,
  0xA5,
  0x09,
  0x01,
  0x00,
  0x01,
  0x00,
  0x00,
  0x00,
  0x01,
  0x07,
  0x2F,
  0x03,
  0x01,
  0x02,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  // 0x20: USB device descriptor
  0x12,
  0x01,
  0x01,
  0x02,
  0xEF,
  0x02,
  0x01,
  0x40,
  0xCF,
  0x1B,
  0x15,
  0x0B,
  0x10,
  0x01,
  0x01,
  0x02,
  0x03,
  0x01,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  // 0x40: region selector at 0x41
  0x01,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  // 0x60: region 1
  0x00,
  0x00,
  0x00,
  0x01,
  0x00,
  0x00,
  0x80,
  0x00,
  0x00,
  0x00,
  0x00,
  0x01,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  // 0x8C: zeros
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  0,
  // 0xA0: region 2
  0x00,
  0x00,
  0x00,
  0x02,
  0x00,
  0x02,
  0x48,
  0x00,
  0x00,
  0x00,
  0x00,
  0x01,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
  0xFF,
};
static_assert(sizeof kDefaultRegionHeader == 204, "default region header");

enum Layout : UINT8 { kSingle = 'U', kHeaderOnly = 'V', kRegions = 'W' };

BOOLEAN AllowedPair(Layout Flash, Layout Image)
{
  return ((Flash == kSingle) && ((Image == kSingle) || (Image == kHeaderOnly))) ||
         ((Flash == kHeaderOnly) && (Image == kRegions)) || ((Flash == kRegions) && (Image == kRegions));
}

/// The header chunks from Work[0x7000] (the 204 header bytes at least).
EFI_STATUS ProgramHeader(const CameraIspDevice &Device, Zr::ByteView Work, UINT16 Chunk)
{
  UINTN Span = ((sizeof kDefaultRegionHeader + Chunk - 1) / Chunk) * Chunk;
  return ProgramRange(
    Device, Work.Sub(kHeaderAddress, MIN(static_cast<UINTN>(Span), static_cast<UINTN>(kFlashSectorSize))), 0,
    MIN(static_cast<UINTN>(Span), static_cast<UINTN>(kFlashSectorSize)), kHeaderAddress, Chunk, TRUE, nullptr, 0);
}

/// After a failed write the header names the default regions again.
VOID RestoreDefaultHeader(const CameraIspDevice &Device, UINT16 Chunk)
{
  Zr::PoolPtr<UINT8> Work(static_cast<UINT8 *>(AllocatePool(kWorkSize)));
  if (!Work) {
    return;
  }
  SetMem(Work.Get(), kWorkSize, 0xFF);
  CopyMem(Work.Get() + kHeaderAddress, kDefaultRegionHeader, sizeof kDefaultRegionHeader);
  if (!EFI_ERROR(EraseSectors(Device, kHeaderSector, 1, 1, 0))) {
    ProgramHeader(Device, Zr::ByteView(Work.Get(), kWorkSize), Chunk);
  }
}

/// Carries the camera's calibration block into the image when both carry
/// their markers. A calibration sector that cannot be read ends the update:
/// writing on would lose the camera's calibration.
EFI_STATUS CarryCalibration(const CameraIspDevice &Device, UINT8 RegionRegister, Layout ImageLayout, BOOLEAN DualImage,
                            Zr::MutableByteView Image)
{
  if (ImageLayout == kHeaderOnly) {
    return EFI_SUCCESS;
  }
  UINT8 Calibration[kFlashSectorSize];
  SetMem(Calibration, sizeof Calibration, 0xFF);
  EFI_STATUS Status;
  if ((RegionRegister & 0x80) == 0) {
    Status = ReadIspFlashSector(Device, kCalibrationBase / kFlashSectorSize, Calibration);
  } else {
    Status = ReadIspFlashSector(Device, kHeaderSector, Calibration);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if ((Calibration[kSelector] == 0) || (Calibration[kSelector] == 0xFF)) {
      return EFI_SUCCESS;
    }
    UINT32 Region = (static_cast<UINT32>(Calibration[0x65]) << 16) | (Calibration[0x66] << 8) | Calibration[0x67];
    UINT32 Sector = (Region + kCalibrationBase) / kFlashSectorSize;
    if (Sector >= kFlashSectors) {
      return EFI_INVALID_PARAMETER;  // a header that points outside the flash
    }
    Status = ReadIspFlashSector(Device, static_cast<UINT16>(Sector), Calibration);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Calibration[kCalibrationMarker] != '0') || (Calibration[kCalibrationMarker + 1] != 'd') ||
      (Calibration[kCalibrationMarker + 2] != 'x')) {
    return EFI_SUCCESS;
  }
  UINTN Base = kCalibrationBase + (DualImage ? 0x8000 : 0);
  if (!Image.Holds(Base + kCalibrationMarker, 3) || (Image[Base + kCalibrationMarker] != 'x') ||
      (Image[Base + kCalibrationMarker + 1] != 'd') || (Image[Base + kCalibrationMarker + 2] != '0')) {
    return EFI_SUCCESS;
  }
  CopyMem(Image.Data() + Base, Calibration, kCalibrationLength);
  Image[Base + kCalibrationMarker] = '0';
  Image[Base + kCalibrationMarker + 1] = 'd';
  Image[Base + kCalibrationMarker + 2] = 'x';
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS UpdateDualRegionImage(CameraIspDevice *Device, Zr::MutableByteView Image, ProgressFunction Progress)
{
  if ((Device == nullptr) || (Device->UsbIo == nullptr) || Image.Empty() || (Image.Size() > kFlashSize)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT16 Chunk = 0;
  EFI_STATUS Status = GetFlashChunk(*Device, &Chunk);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<UINT8> WorkBuffer(static_cast<UINT8 *>(AllocatePool(kWorkSize)));
  if (!WorkBuffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT8 *Work = WorkBuffer.Get();
  SetMem(Work, kWorkSize, 0xFF);
  Status = ReadIspFlashSector(*Device, kHeaderSector, Work + kHeaderAddress);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::ByteView WorkView(Work, kWorkSize);

  Layout FlashLayout = kSingle;
  if (TextAt(WorkView, kHeaderAddress, "CY", 2)) {
    FlashLayout = (Work[kHeaderAddress + kSelector] == 0) ? kHeaderOnly : kRegions;
  }
  UINT8 RegionRegister = 0;
  Status = ReadIspRegister(*Device, kRegRegionLayout, &RegionRegister);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((RegionRegister & 0x80) == 0) {
    FlashLayout = kSingle;
  } else if ((Work[kHeaderAddress] == 0xFF) && (Work[kHeaderAddress + 1] == 0xFF)) {
    FlashLayout = kHeaderOnly;
    CopyMem(Work + kHeaderAddress, kDefaultRegionHeader, sizeof kDefaultRegionHeader);
  }

  Zr::ByteView ImageView(Image.Data(), Image.Size());
  Layout ImageLayout = kSingle;
  BOOLEAN DualImage = FALSE;
  if (TextAt(ImageView, 0x100, "DZ", 2)) {
    ImageLayout = kRegions;
  } else if (!TextAt(ImageView, 0x100, "CY", 2)) {
    return EFI_INVALID_PARAMETER;
  } else if (TextAt(ImageView, 0x7000, "CY", 2)) {
    DualImage = (Image.Size() >= 0x8000) && TextAt(ImageView, 0x8100, "DZ", 2);
    ImageLayout = DualImage ? kRegions : kHeaderOnly;
  }
  if (!AllowedPair(FlashLayout, ImageLayout)) {
    return EFI_INVALID_PARAMETER;
  }

  UINT8 Region = Work[kHeaderAddress + kSelector];
  if ((Region == 0) || (Region == 0xFF)) {
    Region = 1;
  }
  if ((Region != 1) && (Region != 2)) {
    return EFI_LOAD_ERROR;
  }
  UINTN Record = kHeaderAddress + ((Region == 1) ? kRegionRecord1 : kRegionRecord2);
  if (Work[Record + kRecordFlag] != 1) {
    return EFI_LOAD_ERROR;
  }
  UINT32 Start = 0;
  ReadBe32(WorkView, kRecordStart, Record, &Start);
  // The region must lie behind the header and the written part in the flash.
  UINTN Skip = DualImage ? Start : 0;
  if ((Start <= kHeaderAddress) || (Skip >= Image.Size()) ||
      (static_cast<UINT64>(Start) + (Image.Size() - Skip) > kFlashSize)) {
    return EFI_INVALID_PARAMETER;
  }

  Status = CarryCalibration(*Device, RegionRegister, ImageLayout, DualImage, Image);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::ByteView Part = ImageView.From(Skip);
  UINT32 FirstSector = Start / kFlashSectorSize;
  UINT32 EndSector = static_cast<UINT32>((Start + Part.Size() + kFlashSectorSize - 1) / kFlashSectorSize);
  Status = EraseSectors(*Device, FirstSector, EndSector - FirstSector, 1, 0);
  if (!EFI_ERROR(Status) && (ImageLayout == kRegions)) {
    Status = EraseSectors(*Device, kHeaderSector, 1, 1, 0);
    if (!EFI_ERROR(Status)) {
      Status = WriteIspRegister(*Device, kRegBankBusy, 1);
    }
  }
  if (!EFI_ERROR(Status)) {
    Status = ProgramRange(*Device, Part, 0, Part.Size(), Start, Chunk, TRUE, Progress, Part.Size());
  }
  if (!EFI_ERROR(Status) && (ImageLayout == kRegions)) {
    Status = WriteIspRegister(*Device, kRegBankBusy, 0);
    if (!EFI_ERROR(Status)) {
      Status = WaitIspRegisterClear(*Device, kRegBankBusy, kBusyPollUs);
    }
  }
  if (!EFI_ERROR(Status)) {
    Status = VerifyRange(*Device, Part, 0, Part.Size(), Start, Chunk);
  }
  if (EFI_ERROR(Status)) {
    if (FlashLayout != kSingle) {
      RestoreDefaultHeader(*Device, Chunk);
    }
    return Status;
  }
  ReportProgress(Progress, 98);
  if (FlashLayout == kSingle) {
    return EFI_SUCCESS;
  }
  UINT8 Current[kFlashSectorSize];
  Status = ReadIspFlash(*Device, kHeaderAddress, Chunk, Current);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  constexpr UINTN kDigests[] = {kRegionRecord1 + kRecordDigest, kRegionRecord2 + kRecordDigest};
  for (UINTN Digest : kDigests) {
    if (Digest + 32 <= Chunk) {
      CopyMem(Work + kHeaderAddress + Digest, Current + Digest, 32);
    }
  }
  Status = EraseSectors(*Device, kHeaderSector, 1, 1, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (ImageLayout == kRegions) {
    Work[kHeaderAddress + kSelector] = Region;
    CameraImageIdentity Identity = {};
    // The ids of the part written: a dual image's other half is not the
    // firmware the header now selects.
    if (FindUsb2CameraDescriptor(Part, 0, 0x10000, (Part.Size() > 0xFA) && (Part[0xFA] != 1), &Identity) &&
        (Identity.VendorId != 0) && (Identity.ProductId != 0)) {
      UINT16 Fields[3] = {Identity.VendorId, Identity.ProductId, Identity.DeviceRelease};
      for (UINTN Index = 0; Index < 3; Index++) {
        Work[kHeaderAddress + 0x28 + 2 * Index] = static_cast<UINT8>(Fields[Index]);
        Work[kHeaderAddress + 0x29 + 2 * Index] = static_cast<UINT8>(Fields[Index] >> 8);
      }
    }
  }
  return ProgramHeader(*Device, WorkView, Chunk);
}

}  // namespace Camera
