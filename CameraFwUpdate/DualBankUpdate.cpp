/** @file
  Bank-wise update of the p/q families: the new image goes into the bank
  after the running one, never over it; sector 0 names no current bank
  until the ISP, handed the image digest, has taken the new bank.
**/

#include "DualBankUpdate.h"

#include "FlashCore.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace Camera {

namespace {

constexpr UINTN kKindImageBase = 0x3000;
constexpr UINTN kWorkPadding = 0x2000;  ///< how far past the image a bank write may reach
constexpr UINTN kEraseRetries = 3;
constexpr UINTN kEraseRetryPauseUs = 300'000;
constexpr UINTN kProgramFailurePauseUs = 100'000;
constexpr UINTN kBusyPollUs = 10'000;
constexpr UINTN kSettleUs = 1'000'000;
constexpr UINT32 kExtraSpan = 0x1000;

UINTN RoundUpWholeKb(UINTN Length)
{
  return (Length / 0x400 + 1) * 0x400;
}

}  // namespace

EFI_STATUS PlanDualBankUpdate(Zr::ByteView Image, Zr::ByteView Sector0, DualBankPlan *Plan)
{
  *Plan = {};
  UINT8 FlashKind = 0;
  if (!Sector0.Holds(0, kBankTableSize) || EFI_ERROR(GetCameraImageKind(Sector0, Sector0.Size(), &FlashKind)) ||
      ((FlashKind != kKindBankTable) && (FlashKind != kKindBankImage))) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = GetCameraImageKind(Image, Image.Size(), &Plan->ImageKind);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Image.Size() > kFlashSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  UINT8 Flash[kBankTableSize];
  CopyMem(Flash, Sector0.Data(), sizeof Flash);
  if (!SwapBankTableHeader(Flash)) {
    return EFI_INVALID_PARAMETER;  // no bank to go to
  }
  const BankTableHeader &Table = *reinterpret_cast<const BankTableHeader *>(Flash);
  UINT8 Next = static_cast<UINT8>((1 + Table.CurrentBank) % Table.BankCount);
  if ((Next >= kMaxBanks) || ((Table.CurrentBank != kNoBank) && (Table.CurrentBank >= Table.BankCount))) {
    return EFI_INVALID_PARAMETER;
  }
  Plan->NextBank = Next;
  Plan->Base = (Plan->ImageKind == kKindBankImage) ? kKindImageBase : 0;
  UINT32 Explicit = 0, Extra = 0, Marker = 0;
  if (!ReadBe32(Image, 0x130, Plan->Base, &Plan->Version) || !ReadBe32(Image, 0x12C, Plan->Base, &Explicit) ||
      !ReadBe32(Image, 0x128, Plan->Base, &Extra) || !Image.Holds(0, 12)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if ((Table.Banks[Next].Flags & 0xFF) == 0) {
    return EFI_ACCESS_DENIED;
  }
  if ((Table.CurrentBank != kNoBank) && (Table.Banks[Table.CurrentBank].Version > Plan->Version)) {
    return EFI_SECURITY_VIOLATION;
  }
  Plan->BankStart = Table.Banks[Next].Start;
  Plan->ExtraStart = Extra & 0xFFFFF;
  if ((Plan->ImageKind == kKindRegion1) && (Plan->ExtraStart >= 0x3000)) {
    Plan->ExtraStart -= 0x3000;
  }
  Plan->WideErase = Image[0x0B] == 1;
  if (ReadBe32(Image, 0x134, kKindImageBase, &Marker) && ((Marker & 0xFFF000FF) == 0x00800000)) {
    Plan->HasExtraBlock = TRUE;
    Plan->ExtraBlock = Marker & 0xFFFFF;
  }
  Plan->ExplicitLength = Explicit;
  Plan->WriteLength = (Explicit != 0) ? Explicit : RoundUpWholeKb(Image.Size() - Plan->Base);
  UINTN Sectors = (Image.Size() + kFlashSectorSize - 1) / kFlashSectorSize;
  UINTN Count = (Plan->WideErase ? Plan->WriteLength : Plan->ExtraStart) / kFlashSectorSize + 1;
  Count = MIN(Count, Sectors);
  if (((Plan->BankStart % kFlashSectorSize) != 0) || (Plan->BankStart < kFlashSectorSize) ||
      (Plan->BankStart >= kFlashSize)) {
    return EFI_INVALID_PARAMETER;
  }
  // Sectors beyond the flash are not erased; nothing may be written there.
  Plan->EraseSectors =
    MIN(static_cast<UINTN>(Count), static_cast<UINTN>((kFlashSize - Plan->BankStart) / kFlashSectorSize));

  // The bank lies behind sector 0, inside the flash, and clear of the running bank.
  UINT64 BankEnd = static_cast<UINT64>(Plan->BankStart) + Plan->EraseSectors * kFlashSectorSize;
  UINTN Written = MAX(static_cast<UINTN>(Plan->WriteLength), static_cast<UINTN>(Image.Size() - Plan->Base));
  if (Plan->HasExtraBlock && !Plan->WideErase) {
    Written = MAX(static_cast<UINTN>(Written), static_cast<UINTN>(Plan->ExtraStart + kExtraSpan));
  }
  if ((Plan->Base + Written > Image.Size() + kWorkPadding) ||
      (Plan->BankStart + static_cast<UINT64>(Written) > kFlashSize) ||
      (Plan->BankStart + static_cast<UINT64>(Plan->WriteLength) > BankEnd)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Table.CurrentBank != kNoBank) {
    UINT32 Running = Table.Banks[Table.CurrentBank].Start;
    if ((Running >= Plan->BankStart) && (Running < BankEnd)) {
      return EFI_INVALID_PARAMETER;
    }
  }
  if (Plan->WideErase || Plan->HasExtraBlock) {
    if ((static_cast<UINT64>(Plan->ExtraStart) + kExtraSpan > kFlashSize) ||
        (Plan->ExtraStart + kExtraSpan > Image.Size() + kWorkPadding) || (Plan->ExtraStart < kFlashSectorSize)) {
      return EFI_INVALID_PARAMETER;
    }
  }
  if (Plan->HasExtraBlock && ((Plan->ExtraBlock < kFlashSectorSize) || !Image.Holds(Plan->ExtraBlock, 4))) {
    return EFI_INVALID_PARAMETER;
  }

  // Sector 0 while the update runs: the new version, no current bank.
  BankTableHeader &New = *reinterpret_cast<BankTableHeader *>(Plan->NewHeader);
  CopyMem(Plan->NewHeader, Flash, sizeof Plan->NewHeader);
  CopyMem(New.ImageFlags, Image.Data() + 9, sizeof New.ImageFlags);
  New.Banks[Next].Version = Plan->Version;
  if (New.CurrentBank != kNoBank) {
    New.PreviousBank = New.CurrentBank;
  }
  New.CurrentBank = kNoBank;
  SwapBankTableHeader(Plan->NewHeader);
  return EFI_SUCCESS;
}

namespace {

struct BankWriter {
  const CameraIspDevice &Device;
  Zr::ByteView Work;
  UINT16 Chunk;
  ProgressFunction Progress;
  UINTN Length;

  /// Work[From, To) at FlashBase + offset; a failure pauses first.
  EFI_STATUS Program(UINTN From, UINTN To, UINT32 FlashBase, UINTN Source, BOOLEAN EraseAtSectors)
  {
    for (UINTN Offset = From; Offset < To; Offset += Chunk) {
      ReportProgress(Progress, 5 + Offset * 90 / Length);
      UINT32 Address = FlashBase + static_cast<UINT32>(Offset);
      if (EraseAtSectors && ((Address % kFlashSectorSize) == 0)) {
        EraseIspFlashSector(Device, static_cast<UINT16>(Address / kFlashSectorSize));
      }
      EFI_STATUS Status = ProgramRange(Device, Work.From(Source + Offset), 0, Chunk, Address, Chunk, FALSE, nullptr, 0);
      if (EFI_ERROR(Status)) {
        gBS->Stall(kProgramFailurePauseUs);
        return Status;
      }
    }
    return EFI_SUCCESS;
  }

  /// The extra block when the flash has none or an older one.
  EFI_STATUS ExtraBlock(const DualBankPlan &Plan)
  {
    if (!Plan.HasExtraBlock) {
      return EFI_SUCCESS;
    }
    UINT8 Current[0x1000];
    EFI_STATUS Status = ReadIspFlash(Device, Plan.ExtraBlock, Chunk, Current);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    UINT32 FlashVersion = 0, ImageVersion = 0;
    ReadBe32(Zr::ByteView(Current, Chunk), 0, 0, &FlashVersion);
    ReadBe32(Work, Plan.ExtraBlock, 0, &ImageVersion);
    if ((FlashVersion != 0xFFFFFFFF) && (ImageVersion <= FlashVersion)) {
      return EFI_SUCCESS;
    }
    return Program(Plan.ExtraBlock, Length, 0, 0, TRUE);
  }
};

}  // namespace

EFI_STATUS UpdateDualBankImage(CameraIspDevice *Device, Zr::ByteView Image, CONST UINT8 *Trailer, UINT32 TrailerLength,
                               ProgressFunction Progress, const CameraKeySet &Key256)
{
  if ((Device == nullptr) || (Device->UsbIo == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Digest[kSha256Size];
  EFI_STATUS DigestStatus = RecoverImageDigest(Key256, Trailer, TrailerLength, Digest);
  UINT8 Sector0[kFlashSectorSize];
  EFI_STATUS Status = ReadIspFlashSector(*Device, 0, Sector0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  DualBankPlan Plan;
  Status = PlanDualBankUpdate(Image, Zr::ByteView(Sector0, sizeof Sector0), &Plan);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (EFI_ERROR(DigestStatus)) {
    return DigestStatus;
  }
  UINT8 Type = 0;
  Status = DetectSpiFlashType(*Device, &Type);
  if (!EFI_ERROR(Status)) {
    Status = LoadSpiOpcodeSet(*Device, SpiOpcodeSetForType(Type));
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CopyMem(Sector0, Plan.NewHeader, sizeof Plan.NewHeader);

  UINT16 Chunk = 0;
  Status = GetFlashChunk(*Device, &Chunk);
  if (!EFI_ERROR(Status)) {
    Status = UnlockSpiFlash(*Device, 'p', Type);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteIspFlashRange(*Device, Zr::ByteView(Sector0, sizeof Sector0), Type, 0, sizeof Sector0);
  }
  UINTN Sectors = (Image.Size() + kFlashSectorSize - 1) / kFlashSectorSize;
  for (UINTN Index = 0; !EFI_ERROR(Status) && (Index < Plan.EraseSectors); Index++) {
    Status = EraseSectors(*Device, Plan.BankStart / kFlashSectorSize + static_cast<UINT32>(Index), 1, kEraseRetries,
                          kEraseRetryPauseUs);
    ReportProgress(Progress, (5 + Index) / (Sectors / 5 + 1));
  }
  if (!EFI_ERROR(Status)) {
    Status = GetFlashChunk(*Device, &Chunk);
  }
  if (!EFI_ERROR(Status)) {
    Status = XuSetCur(*Device, kSelImageDigest, Digest, sizeof Digest);
  }
  if (!EFI_ERROR(Status)) {
    Status = WaitIspRegisterClear(*Device, kRegBankBusy, kBusyPollUs);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteIspRegister(*Device, kRegBankBusy, 1);
  }
  // The bank is programmed from the image itself: the write padding past
  // its end reads as erased flash (0xFF), and no allocation can fail here,
  // where EFI_OUT_OF_RESOURCES would tell the caller there is no bank table.
  BankWriter Writer{*Device, Image, Chunk, Progress, Image.Size()};
  if (!EFI_ERROR(Status)) {
    Status = Writer.Program(0, Plan.WriteLength, Plan.BankStart, Plan.Base, FALSE);
  }
  if (!EFI_ERROR(Status)) {
    Status = WriteIspRegister(*Device, kRegBankBusy, 0);
  }
  if (!EFI_ERROR(Status)) {
    Status = WaitIspRegisterClear(*Device, kRegBankBusy, kBusyPollUs);
  }
  if (!EFI_ERROR(Status)) {
    if (Plan.WideErase) {
      Status = Writer.Program(Plan.ExtraStart, Plan.ExtraStart + kExtraSpan, 0, 0, TRUE);
      if (!EFI_ERROR(Status)) {
        Status = Writer.ExtraBlock(Plan);
      }
    } else if (Plan.ExplicitLength == 0) {
      // nothing beyond the bank
    } else if (Plan.HasExtraBlock) {
      if (Plan.WriteLength < Plan.ExtraStart + kExtraSpan) {
        Status = Writer.Program(Plan.WriteLength, Plan.ExtraStart + kExtraSpan, Plan.BankStart, Plan.Base, FALSE);
      }
      if (!EFI_ERROR(Status)) {
        Status = Writer.ExtraBlock(Plan);
      }
    } else if (Plan.WriteLength < Image.Size() - Plan.Base) {
      Status = Writer.Program(Plan.WriteLength, Image.Size() - Plan.Base, Plan.BankStart, Plan.Base, FALSE);
    }
  }
  ReportProgress(Progress, 100);
  gBS->Stall(kSettleUs);
  return Status;
}

}  // namespace Camera
