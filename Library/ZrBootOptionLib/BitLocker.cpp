/** @file
  Recognising a boot option whose disk carries an encrypted volume.
**/

#include "BitLocker.h"
#include "PathInstances.h"
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/BlockIo.h>
}

namespace Zr {

namespace {
constexpr UINT8 kOemId[] = {'-', 'F', 'V', 'E', '-', 'F', 'S', '-'};
constexpr UINTN kOemIdOffset = 3;
constexpr UINTN kMbrEntriesOffset = 446;
constexpr UINTN kMbrEntrySize = 16;
constexpr UINTN kStartingLbaInEntry = 8;

BOOLEAN AllZero(ByteView Bytes)
{
  for (UINT8 Byte : Bytes) {
    if (Byte != 0) {
      return FALSE;
    }
  }
  return TRUE;
}
}  // namespace

BOOLEAN IsBitLockerBootSector(ByteView Sector)
{
  if (Sector.Size() < kSectorSize) {
    return FALSE;
  }
  UINT16 Word = 1;
  UINT32 Dword = 1;
  return (CompareMem(Sector.Data() + kOemIdOffset, kOemId, sizeof(kOemId)) == 0) && AllZero(Sector.Sub(14, 7)) &&
         ReadLe(Sector, 22, &Word) && (Word == 0) && ReadLe(Sector, 32, &Dword) && (Dword == 0);
}

UINT32 MbrStartingLba(ByteView Mbr, UINTN Index)
{
  UINT32 Lba = 0;
  ReadLe(Mbr, kMbrEntriesOffset + kMbrEntrySize * Index + kStartingLbaInEntry, &Lba);
  return Lba;
}

BOOLEAN DiskPathMatches(ByteView DiskPath, ByteView BootPath)
{
  UINTN BootOffset = 0;
  BOOLEAN PciMatch = ForEachNode(DiskPath, [&](PathNode DiskNode, UINTN) -> BOOLEAN {
    if (!DiskNode.Is(kPciNode)) {
      return TRUE;
    }
    for (;;) {
      PathNode BootNode = NodeAt(BootPath, BootOffset);
      if (!BootNode.Valid() || BootNode.IsEnd()) {
        return FALSE;
      }
      BootOffset += BootNode.Size();
      if (BootNode.Is(kPciNode)) {
        return (DiskNode.Size() >= sizeof(PCI_DEVICE_PATH)) && (BootNode.Size() >= sizeof(PCI_DEVICE_PATH)) &&
               (CompareMem(DiskNode.Bytes().Data() + OFFSET_OF(PCI_DEVICE_PATH, Function),
                           BootNode.Bytes().Data() + OFFSET_OF(PCI_DEVICE_PATH, Function), 2) == 0);
      }
    }
  });
  if (!PciMatch) {
    return FALSE;
  }
  // The disk's nodes, end excluded, as one run of the boot path's nodes.
  UINTN DiskSize = PathSizeWithoutEnd(DiskPath);
  if (DiskSize == 0) {
    return FALSE;
  }
  return !ForEachNode(BootPath, [&](PathNode, UINTN Offset) -> BOOLEAN {
    BOOLEAN Found =
      BootPath.Holds(Offset, DiskSize) && BuffersEqual(BootPath.Data() + Offset, DiskSize, DiskPath.Data(), DiskSize);
    return !Found;
  });
}

}  // namespace Zr

namespace {

using Zr::ByteView;

/// Reads the block at Lba into Block (BlockSize bytes); FALSE on failure.
BOOLEAN ReadBlock(EFI_BLOCK_IO_PROTOCOL *BlockIo, EFI_LBA Lba, UINT8 *Block)
{
  return (Lba <= BlockIo->Media->LastBlock) &&
         !EFI_ERROR(BlockIo->ReadBlocks(BlockIo, BlockIo->Media->MediaId, Lba, BlockIo->Media->BlockSize, Block));
}

BOOLEAN DiskHasBitLockerVolume(EFI_BLOCK_IO_PROTOCOL *BlockIo)
{
  // Sectors are read as whole blocks; a block smaller than a sector holds no boot sector.
  UINT32 BlockSize = BlockIo->Media->BlockSize;
  if (BlockSize < Zr::kSectorSize) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Mbr = Zr::AllocateZeroed<UINT8>(BlockSize);
  Zr::PoolPtr<UINT8> Sector = Zr::AllocateZeroed<UINT8>(BlockSize);
  if (!Mbr || !Sector || !ReadBlock(BlockIo, 0, Mbr.Get())) {
    return FALSE;
  }
  ByteView MbrBytes(Mbr.Get(), Zr::kSectorSize);
  BOOLEAN AnyZeroStart = FALSE;
  for (UINTN Index = 0; Index < Zr::kMbrPartitionEntries; Index++) {
    UINT32 Lba = Zr::MbrStartingLba(MbrBytes, Index);
    AnyZeroStart = AnyZeroStart || (Lba == 0);
    if (ReadBlock(BlockIo, Lba, Sector.Get()) && Zr::IsBitLockerBootSector(ByteView(Sector.Get(), Zr::kSectorSize))) {
      return TRUE;
    }
  }
  return !AnyZeroStart && Zr::IsBitLockerBootSector(MbrBytes);
}

}  // namespace

extern "C" BOOLEAN EFIAPI IsBitLockerBootOption(CONST ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return FALSE;
  }
  ByteView OptionPath = Zr::PathBytes(Option->FilePath);
  BOOLEAN Bbs = Zr::StartsWithNode(OptionPath, Zr::kBbsNode);
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Expanded;
  ByteView BootPath = OptionPath;
  if (Bbs) {
    BootPath = OptionPath.From(Zr::NodeAt(OptionPath, 0).Size());
  } else if (Zr::StartsWithNode(OptionPath, Zr::kHardDriveNode)) {
    Expanded.Reset(ExpandHardDrivePath(Option->FilePath));
    BootPath = Zr::PathBytes(Expanded.Get());
  }
  if (BootPath.Empty()) {
    return FALSE;
  }

  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    ByteView Disk = Zr::PathBytes(DevicePathFromHandle(Handles[Index]));
    if (Disk.Empty()) {
      continue;
    }
    // A UEFI option's disk is the handle's path cut at its partition node.
    Zr::PoolPtr<UINT8> Cut;
    UINTN HardDrive = Bbs ? MAX_UINTN : Zr::FindNode(Disk, Zr::kHardDriveNode);
    if (HardDrive != MAX_UINTN) {
      Cut = Zr::ClosedPath(Disk.Sub(0, HardDrive));
      if (!Cut) {
        continue;
      }
      Disk = ByteView(Cut.Get(), HardDrive + Zr::kNodeHeaderSize);
    }
    EFI_BLOCK_IO_PROTOCOL *BlockIo = nullptr;
    if (!Zr::DiskPathMatches(Disk, BootPath) ||
        EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&BlockIo))) ||
        BlockIo->Media->RemovableMedia) {
      continue;
    }
    if (DiskHasBitLockerVolume(BlockIo)) {
      return TRUE;
    }
  }
  return FALSE;
}
