/** @file
  FlashCameraImage: detects the ISP's family and flash, then flashes the
  older families in one pass with the boot chunk written last, hands family
  n with a dual-region layout and the p/q families to their sequences, and
  restarts the ISP on request.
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

constexpr UINTN kSettleUs = 1'000'000;
constexpr UINTN kReenumerateUs = 2'000'000;
constexpr UINT32 kRegionMarkerAddress = 0x806000;

struct BootBytePatch {
  UINT8 Family;
  UINT32 Offset;
  UINT8 Value[kOpcodeSetCount];  ///< by command set 0..6
};

constexpr BootBytePatch kBootBytePatches[] = {
  {'j', 0x0002, {0x04, 0x01, 0x02, 0x09, 0x0A, 0x08, 0x05}}, {'k', 0x0002, {0x04, 0x01, 0x02, 0x09, 0x0A, 0x08, 0x05}},
  {'m', 0x0002, {0x04, 0x01, 0x02, 0x09, 0x0A, 0x08, 0x05}}, {'h', 0x501F, {0x00, 0x01, 0x04, 0x05, 0x06, 0x03, 0x07}},
  {'i', 0x6010, {0x01, 0x02, 0x05, 0x06, 0x07, 0x04, 0x08}},
};

/// Family n: tells the ISP what is coming and waits for it to be back.
EFI_STATUS PrepareRegionFamily(CameraIspDevice *Device, Zr::ByteView Image, UINT8 *RegionLayout)
{
  UINT8 Code = 0, R9 = 0, Rc = 0, Rd = 0;
  EFI_STATUS Status = ReadIspRegister(*Device, kRegFamily, &Code);
  if (!EFI_ERROR(Status)) {
    Status = ReadIspRegister(*Device, kRegRegionLayout, &R9);
  }
  if (!EFI_ERROR(Status)) {
    Status = ReadIspRegister(*Device, kRegRegionC, &Rc);
  }
  if (!EFI_ERROR(Status)) {
    Status = ReadIspRegister(*Device, kRegRegionD, &Rd);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *RegionLayout = R9;
  if ((R9 & 0x80) == 0) {
    if (TextAt(Image, 0x100, "DZ", 2) || TextAt(Image, 0x7100, "DZ", 2)) {
      return EFI_INVALID_PARAMETER;  // a region image for a single-image ISP
    }
    Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeEnter);
  } else if (TextAt(Image, 0x100, "CY", 2) && TextAt(Image, 0x8100, "DZ", 2) && TextAt(Image, 0x6000, "PRO", 3) &&
             Image.Holds(0x6003, 1)) {
    UINT8 Marker[4] = {};
    Status = ReadIspMemory32(*Device, kRegionMarkerAddress, Marker);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if ((Marker[3] != 'P') || (Marker[2] != 'R') || (Marker[1] != 'O') || (Image[0x6003] > R9)) {
      Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeEnter);
    } else if (Image[0x6003] == R9) {
      Status = WriteIspRegister(*Device, kRegRegionAck, kUpdateModeHandOver);
    }
  } else {
    Status = WriteIspRegister(*Device, kRegRegionAck, kUpdateModeHandOver);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (((Rd & 0x03) <= 2) && (Rc == 1)) {
    gBS->Stall(kSettleUs);
  } else {
    gBS->Stall(kReenumerateUs);
    Status = RefindCamera(Device, kUpdateModeProductIdN);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return WriteIspRegister(*Device, kRegFlashAccess, 1);
}

/// The boot byte that makes the ISP use the flash's command set.
EFI_STATUS PatchBootByte(UINT8 Family, UINT8 Set, Zr::MutableByteView Copy)
{
  for (const BootBytePatch &Patch : kBootBytePatches) {
    if (Patch.Family != Family) {
      continue;
    }
    if (Patch.Offset >= Copy.Size()) {
      return EFI_BAD_BUFFER_SIZE;
    }
    // Command set 10 loads set 0, and so takes set 0's byte.
    Copy[Patch.Offset] = Patch.Value[(Set < kOpcodeSetCount) ? Set : 0];
    return EFI_SUCCESS;
  }
  return EFI_INVALID_PARAMETER;
}

/// A chunk of 0xFF with the marker that keeps the ISP from booting it.
VOID FillPlaceholder(UINT8 Family, Zr::MutableByteView Chunk)
{
  SetMem(Chunk.Data(), Chunk.Size(), 0xFF);
  if (Family == 'n') {
    if (Chunk.Size() > 0x101) {
      Chunk[0x100] = 0xC3;
      Chunk[0x101] = 0xD9;
    }
  } else if (Chunk.Size() >= 2) {
    Chunk[0] = 0xF9;
    Chunk[1] = 0xFF;
  }
}

}  // namespace

EFI_STATUS FlashCameraImage(CameraIspDevice *Device, Zr::ByteView Image, ProgressFunction Progress, BOOLEAN Restart,
                            const CameraKeySet &Key256)
{
  if ((Device == nullptr) || (Device->UsbIo == nullptr) || Image.Empty()) {
    return EFI_INVALID_PARAMETER;
  }
  if (Image.Size() > kFlashSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  UINT8 Family = kFamilyUnknown;
  UINT8 Type = 0;
  Zr::PoolPtr<UINT8> Copy;
  EFI_STATUS Status = DetectSpiFlashType(*Device, &Type);
  if (!EFI_ERROR(Status)) {
    Status = DetectIspFamily(*Device, &Family);
  }
  if (!EFI_ERROR(Status) && IsBankFamily(Family)) {
    BOOLEAN HandedOver = FALSE;
    Status = FlashBankFamilyImage(Device, Family, Type, Image, Progress, Key256, &HandedOver);
    if (HandedOver) {
      return Status;
    }
  }
  UINT8 RegionLayout = 0;
  if (!EFI_ERROR(Status) && (Family == 'n')) {
    Status = PrepareRegionFamily(Device, Image, &RegionLayout);
  }
  UINT8 Set = SpiOpcodeSetForType(Type);
  if (!EFI_ERROR(Status)) {
    Status = LoadSpiOpcodeSet(*Device, Set);
  }
  if (!EFI_ERROR(Status)) {
    Copy.Reset(static_cast<UINT8 *>(AllocateCopyPool(Image.Size(), Image.Data())));
    Status = Copy ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  Zr::MutableByteView Writable(Copy.Get(), Image.Size());
  if (!EFI_ERROR(Status) && (Family != 'n')) {
    Status = PatchBootByte(Family, Set, Writable);
  }
  if (!EFI_ERROR(Status)) {
    Status = UnlockSpiFlash(*Device, Family, Type);
  }
  if (!EFI_ERROR(Status) && (Family == 'n') && ((RegionLayout & 0x80) != 0)) {
    Status = UpdateDualRegionImage(Device, Writable, Progress);
  } else if (!EFI_ERROR(Status)) {
    if (Family != 'n') {
      UINT8 One = 1;
      Status = XuSetCur(*Device, kSelPlainErase, &One, 1);
    }
    UINT16 Chunk = 0;
    if (!EFI_ERROR(Status)) {
      Status = GetFlashChunk(*Device, &Chunk);
    }
    if (!EFI_ERROR(Status)) {
      UINT8 Placeholder[0x1000];
      BOOLEAN Guarded = (Family == 'j') || (Family == 'k') || (Family == 'm') || (Family == 'n');
      FillPlaceholder(Family, Zr::MutableByteView(Placeholder, Chunk));
      Status = WriteImageFirstChunkLast(*Device, Zr::ByteView(Writable.Data(), Writable.Size()),
                                        Guarded ? Zr::ByteView(Placeholder, Chunk) : Zr::ByteView(), Progress);
    }
  }
  ReportProgress(Progress, 100);
  gBS->Stall(kSettleUs);
  if (Restart && (Status != EFI_DEVICE_ERROR)) {
    RestartIsp(*Device, Family);
  }
  gBS->Stall(kSettleUs);
  return Status;
}

}  // namespace Camera
