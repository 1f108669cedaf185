/** @file
  Erase, program and read-back of the ISP's SPI flash, shared by every
  flashing sequence. Data is never read beyond the caller's buffer: the
  flash beyond it keeps the erased value.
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

constexpr UINT16 kMaxChunk = 0x1000;

}  // namespace

VOID ReportProgress(ProgressFunction Progress, UINTN Percent)
{
  if (Progress != nullptr) {
    Progress(Percent);
  }
}

BOOLEAN TextAt(Zr::ByteView Data, UINTN Offset, const char *Text, UINTN Length)
{
  return Data.Holds(Offset, Length) && (CompareMem(Data.Data() + Offset, Text, Length) == 0);
}

EFI_STATUS EraseSectors(const CameraIspDevice &Device, UINT32 First, UINT32 Count, UINTN Retries, UINTN PauseUs)
{
  for (UINT32 Sector = First; Sector < First + Count; Sector++) {
    if (Sector >= kFlashSectors) {
      return EFI_INVALID_PARAMETER;
    }
    EFI_STATUS Status = EraseIspFlashSector(Device, static_cast<UINT16>(Sector));
    for (UINTN Try = 0; EFI_ERROR(Status) && (Try < Retries); Try++) {
      if (PauseUs != 0) {
        gBS->Stall(PauseUs);
      }
      Status = EraseIspFlashSector(Device, static_cast<UINT16>(Sector));
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProgramRange(const CameraIspDevice &Device, Zr::ByteView Data, UINTN From, UINTN To, UINT32 FlashBase,
                        UINT16 Chunk, BOOLEAN Retry, ProgressFunction Progress, UINTN Total)
{
  if ((Chunk == 0) || (Chunk > kMaxChunk) || (From > To) ||
      (FlashBase + static_cast<UINT64>(To) > kFlashSize + Chunk)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Bounce[kMaxChunk];
  for (UINTN Offset = From; Offset < To; Offset += Chunk) {
    if (Total != 0) {
      ReportProgress(Progress, Offset * 100 / Total);
    }
    SetMem(Bounce, Chunk, 0xFF);
    if (Offset < Data.Size()) {
      CopyMem(Bounce, Data.Data() + Offset, MIN(static_cast<UINTN>(Chunk), static_cast<UINTN>(Data.Size() - Offset)));
    }
    EFI_STATUS Status = ProgramIspFlash(Device, FlashBase + static_cast<UINT32>(Offset), Chunk, Bounce);
    if (EFI_ERROR(Status) && Retry) {
      Status = ProgramIspFlash(Device, FlashBase + static_cast<UINT32>(Offset), Chunk, Bounce);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS VerifyRange(const CameraIspDevice &Device, Zr::ByteView Data, UINTN From, UINTN To, UINT32 FlashBase,
                       UINT16 Chunk)
{
  if ((Chunk == 0) || (Chunk > kMaxChunk) || (To > Data.Size())) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Read[kMaxChunk];
  for (UINTN Offset = From; Offset < To; Offset += Chunk) {
    EFI_STATUS Status = ReadIspFlash(Device, FlashBase + static_cast<UINT32>(Offset), Chunk, Read);
    if (EFI_ERROR(Status)) {
      Status = ReadIspFlash(Device, FlashBase + static_cast<UINT32>(Offset), Chunk, Read);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (CompareMem(Read, Data.Data() + Offset, MIN(static_cast<UINTN>(Chunk), static_cast<UINTN>(To - Offset))) != 0) {
      return EFI_INVALID_PARAMETER;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteImageFirstChunkLast(const CameraIspDevice &Device, Zr::ByteView Image, Zr::ByteView Placeholder,
                                    ProgressFunction Progress)
{
  UINTN Size = Image.Size();
  if ((Size == 0) || (Size > kFlashSize)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  // The chunk first: a unit without a usable one must not leave an erased flash.
  UINT16 Chunk = 0;
  EFI_STATUS Status = GetFlashChunk(Device, &Chunk);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 Sectors = static_cast<UINT32>((Size + kFlashSectorSize - 1) / kFlashSectorSize);
  Status = EraseSectors(Device, 0, Sectors, 1, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!Placeholder.Empty()) {
    Status =
      ProgramRange(Device, Placeholder, 0, MIN(static_cast<UINTN>(Chunk), static_cast<UINTN>(Placeholder.Size())), 0,
                   Chunk, TRUE, nullptr, 0);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  Status = ProgramRange(Device, Image, Chunk, Size, 0, Chunk, TRUE, Progress, Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = VerifyRange(Device, Image, MIN(static_cast<UINTN>(Chunk), static_cast<UINTN>(Size)), Size, 0, Chunk);
  ReportProgress(Progress, 98);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Only the erased chunk takes the image's own first chunk: a placeholder
  // can only lose bits to it, so it is erased first.
  if (!Placeholder.Empty()) {
    Status = EraseSectors(Device, 0, 1, 1, 0);
    if (!EFI_ERROR(Status)) {
      Status = ProgramRange(Device, Image, Chunk, MIN(static_cast<UINTN>(kFlashSectorSize), static_cast<UINTN>(Size)),
                            0, Chunk, TRUE, nullptr, 0);
    }
    if (!EFI_ERROR(Status)) {
      Status = VerifyRange(Device, Image, MIN(static_cast<UINTN>(Chunk), static_cast<UINTN>(Size)),
                           MIN(static_cast<UINTN>(kFlashSectorSize), static_cast<UINTN>(Size)), 0, Chunk);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  Status = ProgramRange(Device, Image, 0, MIN(static_cast<UINTN>(Chunk), static_cast<UINTN>(Size)), 0, Chunk, TRUE,
                        nullptr, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ReportProgress(Progress, 99);
  return EFI_SUCCESS;
}

EFI_STATUS WriteIspFlashRange(const CameraIspDevice &Device, Zr::ByteView Buffer, UINT8 FlashType, UINTN Start,
                              UINTN End)
{
  if ((Start > End) || (End > Buffer.Size()) || (End > kFlashSize) || ((Start % kFlashSectorSize) != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = LoadSpiOpcodeSet(Device, SpiOpcodeSetForType(FlashType));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 First = static_cast<UINT32>(Start / kFlashSectorSize);
  UINT32 Last = static_cast<UINT32>((End + kFlashSectorSize - 1) / kFlashSectorSize);
  UINT16 Chunk = 0;
  Status = GetFlashChunk(Device, &Chunk);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = EraseSectors(Device, First, Last - First, 0, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return ProgramRange(Device, Buffer.Sub(0, End), Start, End, 0, Chunk, FALSE, nullptr, 0);
}

}  // namespace Camera
