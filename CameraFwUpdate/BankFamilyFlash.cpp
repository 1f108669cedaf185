/** @file
  The p and q families: the signed trailer is split off, a newer boot block
  or a first bank table is put into sector 0, and the image is written
  bank-wise when the flash holds a bank table, else in one pass with an
  integrity trailer appended.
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
constexpr UINTN kFirstTableSpan = 0x3000;
constexpr UINTN kWorkPadding = 0x3000;
constexpr UINTN kIntegrityTrailerSize = 50;
constexpr UINTN kDigestFieldsEnd = 0x130;

/// Sector 0 holds a bank table when it begins with one (kind 2 or 3).
BOOLEAN HoldsBankTable(Zr::ByteView Sector0, UINT8 *Kind)
{
  return !EFI_ERROR(GetCameraImageKind(Sector0, Sector0.Size(), Kind)) &&
         ((*Kind == kKindBankTable) || (*Kind == kKindBankImage));
}

EFI_STATUS WriteBe32(Zr::MutableByteView Data, UINTN Offset, UINT32 Value)
{
  if (!Data.Holds(Offset, 4)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  Data[Offset] = static_cast<UINT8>(Value >> 24);
  Data[Offset + 1] = static_cast<UINT8>(Value >> 16);
  Data[Offset + 2] = static_cast<UINT8>(Value >> 8);
  Data[Offset + 3] = static_cast<UINT8>(Value);
  return EFI_SUCCESS;
}

/// Restart through the update-mode register, then find the camera again.
EFI_STATUS RestartAndRefind(CameraIspDevice *Device)
{
  EFI_STATUS Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeRestart);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  gBS->Stall(kReenumerateUs);
  return RefindCamera(Device, kUpdateModeProductIdPq);
}

/// The end of every p/q write: progress complete, the ISP restarted unless
/// it stopped answering, a settle wait.
EFI_STATUS EndWithRestart(const CameraIspDevice &Device, EFI_STATUS Status, ProgressFunction Progress)
{
  ReportProgress(Progress, 100);
  if (Status != EFI_DEVICE_ERROR) {
    RestartIsp(Device, 'p');
  }
  gBS->Stall(kSettleUs);
  return Status;
}

EFI_STATUS AssistIfQ(const CameraIspDevice &Device, UINT8 Family)
{
  return (Family == 'q') ? WriteIspRegister(Device, kRegBankAssist, 1) : EFI_SUCCESS;
}

/// The image's bank table, with no current or previous bank and no digest,
/// over the image's first 0x3000 bytes.
EFI_STATUS WriteFirstBankTable(CameraIspDevice *Device, UINT8 Type, Zr::ByteView Image)
{
  if (!Image.Holds(0, kBankTableSize)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  UINT8 Buffer[kFirstTableSpan];
  SetMem(Buffer, sizeof Buffer, 0xFF);
  CopyMem(Buffer, Image.Data(), MIN(Image.Size(), sizeof Buffer));
  if (!SwapBankTableHeader(Buffer)) {
    return EFI_INVALID_PARAMETER;
  }
  BankTableHeader &Table = *reinterpret_cast<BankTableHeader *>(Buffer);
  Table.CurrentBank = kNoBank;
  Table.PreviousBank = kNoBank;
  SetMem(Table.Banks[0].Digest, sizeof Table.Banks[0].Digest, 0xFF);
  SwapBankTableHeader(Buffer);
  EFI_STATUS Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeEnter);
  if (!EFI_ERROR(Status)) {
    Status = UnlockSpiFlash(*Device, 'p', Type);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteIspFlashRange(*Device, Zr::ByteView(Buffer, sizeof Buffer), Type, 0, sizeof Buffer);
  }
  if (!EFI_ERROR(Status)) {
    Status = RestartAndRefind(Device);
  }
  return Status;
}

/// A newer boot block from the image, with the flash's own bank table kept.
EFI_STATUS ReplaceBootBlock(CameraIspDevice *Device, UINT8 Family, UINT8 Type, Zr::ByteView Image, CONST UINT8 *Sector0,
                            UINT32 BootEnd)
{
  UINT8 Copy[kFlashSectorSize];
  CopyMem(Copy, Sector0, sizeof Copy);
  // Only sector 0 is rewritten: the boot block is taken as far as it reaches into it.
  UINTN End = MIN(static_cast<UINTN>(BootEnd), static_cast<UINTN>(sizeof Copy));
  if (!Image.Holds(0, End)) {
    return EFI_INVALID_PARAMETER;  // the image does not hold the boot block it announces
  }
  if (End > kBankTableSize) {
    CopyMem(Copy + kBankTableSize, Image.Data() + kBankTableSize, End - kBankTableSize);
  }
  CopyMem(Copy + 2, Image.Data() + 2, 4);
  EFI_STATUS Status = AssistIfQ(*Device, Family);
  if (!EFI_ERROR(Status)) {
    Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeEnter);
  }
  if (!EFI_ERROR(Status)) {
    Status = UnlockSpiFlash(*Device, 'p', Type);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteIspFlashRange(*Device, Zr::ByteView(Copy, sizeof Copy), Type, 0, sizeof Copy);
  }
  if (!EFI_ERROR(Status)) {
    Status = RestartAndRefind(Device);
  }
  return Status;
}

}  // namespace

EFI_STATUS FlashBankFamilyImage(CameraIspDevice *Device, UINT8 Family, UINT8 Type, Zr::ByteView Image,
                                ProgressFunction Progress, const CameraKeySet &Key256, BOOLEAN *HandedOver)
{
  *HandedOver = FALSE;
  UINT8 ImageKind = 0;
  EFI_STATUS Status = CheckCameraImageKind(Image, nullptr);
  if (!EFI_ERROR(Status)) {
    Status = GetCameraImageKind(Image, Image.Size(), &ImageKind);
  }
  if (!EFI_ERROR(Status) && (Image.Size() <= kSignedTrailerSize + kBankTableSize)) {
    Status = EFI_BAD_BUFFER_SIZE;
  }
  Zr::ByteView Proper = Image.Sub(0, Image.Size() - kSignedTrailerSize);
  CONST UINT8 *Trailer = Image.Data() + Proper.Size();
  UINT8 Sector0[kFlashSectorSize];
  if (!EFI_ERROR(Status)) {
    Status = ReadIspFlashSector(*Device, 0, Sector0);
  }
  UINT8 FlashKind = 0;
  BOOLEAN Banked = !EFI_ERROR(Status) && HoldsBankTable(Zr::ByteView(Sector0, sizeof Sector0), &FlashKind);
  UINT16 TrailerLength = 0;
  if (EFI_ERROR(Status)) {
    // ends below
  } else if (!Banked) {
    if (ImageKind == kKindRegion1) {
      Status = EFI_UNSUPPORTED;
    } else {
      Status = AssistIfQ(*Device, Family);
    }
    if (!EFI_ERROR(Status) && (ImageKind != kKindBankImage)) {
      Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeEnter);
      if (!EFI_ERROR(Status)) {
        *HandedOver = TRUE;
        return FlashImageWithTrailer(Device, Proper, Trailer, 0, Progress, Key256);
      }
    } else if (!EFI_ERROR(Status)) {
      Status = WriteFirstBankTable(Device, Type, Image);
      if (!EFI_ERROR(Status)) {
        Status = AssistIfQ(*Device, Family);
      }
      TrailerLength = static_cast<UINT16>(kSignedTrailerSize);
    }
  } else if (ImageKind == kKindRegion0) {
    Status = EFI_UNSUPPORTED;
  } else {
    UINT8 FlashHeader[kBankTableSize];
    UINT8 ImageHeader[kBankTableSize];
    CopyMem(FlashHeader, Sector0, sizeof FlashHeader);
    CopyMem(ImageHeader, Image.Data(), sizeof ImageHeader);
    SwapBankTableHeader(FlashHeader);
    BOOLEAN ImageTable = SwapBankTableHeader(ImageHeader);
    const BankTableHeader &FromFlash = *reinterpret_cast<const BankTableHeader *>(FlashHeader);
    const BankTableHeader &FromImage = *reinterpret_cast<const BankTableHeader *>(ImageHeader);
    if (FromImage.BootVersion > FromFlash.BootVersion) {
      Status = ImageTable ? ReplaceBootBlock(Device, Family, Type, Proper, Sector0, FromImage.Banks[0].Start)
                          : EFI_INVALID_PARAMETER;
    }
    if (!EFI_ERROR(Status)) {
      Status = AssistIfQ(*Device, Family);
    }
    TrailerLength = static_cast<UINT16>(kSignedTrailerSize);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteIspRegister(*Device, kRegUpdateMode, kUpdateModeHandOver);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *HandedOver = TRUE;
  return FlashImageWithTrailer(Device, Proper, Trailer, TrailerLength, Progress, Key256);
}

EFI_STATUS FlashImageWithTrailer(CameraIspDevice *Device, Zr::ByteView Image, CONST UINT8 *Trailer,
                                 UINT16 TrailerLength, ProgressFunction Progress, const CameraKeySet &Key256)
{
  if ((Device == nullptr) || (Device->UsbIo == nullptr) || Image.Empty() || (Image.Size() > kFlashSize)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Length = Image.Size();
  EFI_STATUS Status = UpdateDualBankImage(Device, Image, Trailer, TrailerLength, Progress, Key256);
  if (Status != EFI_OUT_OF_RESOURCES) {
    return EndWithRestart(*Device, Status, Progress);
  }
  // No bank table in the flash: one pass, with an integrity trailer when
  // the image has none. The copy is made only here, so that a refused
  // allocation, too, ends with the ISP restarted.
  Zr::PoolPtr<UINT8> Copy(static_cast<UINT8 *>(AllocatePool(Length + kWorkPadding)));
  if (!Copy) {
    return EndWithRestart(*Device, EFI_OUT_OF_RESOURCES, Progress);
  }
  SetMem(Copy.Get(), Length + kWorkPadding, 0xFF);
  CopyMem(Copy.Get(), Image.Data(), Length);
  Zr::MutableByteView Work(Copy.Get(), Length + kWorkPadding);
  UINT8 Kind = 0;
  Status = GetCameraImageKind(Image, Length, &Kind);
  if (!EFI_ERROR(Status) && (Kind == kKindBankImage)) {
    Work[7] = 0;
  } else if (!EFI_ERROR(Status) && ((Kind == kKindRegion0) || (Kind == kKindRegion1))) {
    UINT32 Declared = 0, TrailerEnd = 0, Covered = 0;
    if (!ReadBe32(Image, 0x12C, 0, &Covered) || !ReadBe32(Image, 0x120, 0, &Declared) ||
        !ReadBe32(Image, 0x124, 0, &TrailerEnd) || (Length < kDigestFieldsEnd)) {
      Status = EFI_BAD_BUFFER_SIZE;
    }
    UINTN Digested = ((Covered != 0) && (Covered <= Declared)) ? Covered : Length;
    if (!EFI_ERROR(Status) && (Digested > Length)) {
      Status = EFI_INVALID_PARAMETER;  // a digest over bytes the image does not have
    }
    if (!EFI_ERROR(Status) && ((TrailerEnd == 0) || (TrailerEnd == 0xFFFFFFFF))) {
      if (Length + kIntegrityTrailerSize > kFlashSize) {
        Status = EFI_BAD_BUFFER_SIZE;
      } else {
        UINT32 Rounded = static_cast<UINT32>((Length / kFlashSectorSize + 1) * kFlashSectorSize);
        WriteBe32(Work, 0x120, Rounded);
        WriteBe32(Work, 0x124, static_cast<UINT32>(Length + 6) | BIT23);
        WriteBe32(Work, 0x12C, static_cast<UINT32>(Digested));
        UINT8 *Tail = Work.Data() + Length;
        CopyMem(Tail, "PREFIX", 6);
        WriteBe32(Work, Length + 6, 1);
        WriteBe32(Work, Length + 10, 0);
        WriteBe32(Work, Length + 14, 1);
        Sha256(Tail + 18, Work.Data(), Digested);
        Length += kIntegrityTrailerSize;
      }
    }
  }
  UINT8 Type = 0;
  if (!EFI_ERROR(Status)) {
    Status = DetectSpiFlashType(*Device, &Type);
  }
  if (!EFI_ERROR(Status)) {
    Status = LoadSpiOpcodeSet(*Device, SpiOpcodeSetForType(Type));
  }
  if (!EFI_ERROR(Status)) {
    Status = UnlockSpiFlash(*Device, 'p', Type);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteImageFirstChunkLast(*Device, Zr::ByteView(Work.Data(), Length), Zr::ByteView(), Progress);
  }
  return EndWithRestart(*Device, Status, Progress);
}

}  // namespace Camera
