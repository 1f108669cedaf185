/** @file
  The 1 GiB RAM disk the recovery agent boots from: protective MBR and GPT,
  the "os_boot" partition, and its FAT32 file system. The layouts are built
  by the pure builders; this file does the disk I/O around them.
**/

#include <Zr/Pool.h>

#include "Fat32Layout.h"
#include "GptLayout.h"
#include "ReimageAgent.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DiskIo.h>
#include <Protocol/RamDiskFactory.h>
}

namespace Recovery {
namespace {

constexpr UINT64 kRamDiskSize = 0x40000000;
constexpr EFI_GUID kEspType = {0xC12A7328, 0xF81F, 0x11D2, {0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B}};
constexpr EFI_GUID kOsBootUnique = {0x172645B4, 0x1B04, 0x4596, {0x8F, 0xCD, 0xF7, 0xD1, 0x50, 0x79, 0xF1, 0x88}};
constexpr char16_t kOsBootName[] = u"os_boot";

UINT32 BootServiceCrc32(CONST VOID *Data, UINTN Size)
{
  UINT32 Crc = 0;
  gBS->CalculateCrc32(const_cast<VOID *>(Data), Size, &Crc);
  return Crc;
}

/// Block I/O and Disk I/O of one disk or partition.
struct Disk {
  EFI_BLOCK_IO_PROTOCOL *BlockIo = nullptr;
  EFI_DISK_IO_PROTOCOL *DiskIo = nullptr;
  EFI_HANDLE Handle = nullptr;

  UINT32 BlockSize() const { return BlockIo->Media->BlockSize; }
  UINT64 LastBlock() const { return BlockIo->Media->LastBlock; }

  EFI_STATUS Write(UINT64 Lba, CONST VOID *Data, UINTN Size) const
  {
    return DiskIo->WriteDisk(DiskIo, BlockIo->Media->MediaId, Lba * BlockSize(), Size, const_cast<VOID *>(Data));
  }
  EFI_STATUS Read(UINT64 Lba, VOID *Data, UINTN Size) const
  {
    return DiskIo->ReadDisk(DiskIo, BlockIo->Media->MediaId, Lba * BlockSize(), Size, Data);
  }
};

/// Opens both protocols; Partition says whether a logical partition is wanted.
EFI_STATUS OpenDisk(EFI_HANDLE Handle, BOOLEAN Partition, BOOLEAN NeedWritable, Disk *Out)
{
  EFI_STATUS Status = gBS->OpenProtocol(Handle, &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&Out->BlockIo),
                                        gImageHandle, Handle, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
  if (!EFI_ERROR(Status)) {
    Status = gBS->OpenProtocol(Handle, &gEfiDiskIoProtocolGuid, reinterpret_cast<VOID **>(&Out->DiskIo), gImageHandle,
                               Handle, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_BLOCK_IO_MEDIA *Media = Out->BlockIo->Media;
  if (!Media->MediaPresent || (Media->LogicalPartition != Partition) || (NeedWritable && Media->ReadOnly)) {
    return EFI_INVALID_PARAMETER;
  }
  Out->Handle = Handle;
  return EFI_SUCCESS;
}

/// Makes the partition and file-system drivers look at the disk again.
EFI_STATUS ReinstallBlockIo(CONST Disk &Target)
{
  Target.BlockIo->FlushBlocks(Target.BlockIo);
  return gBS->ReinstallProtocolInterface(Target.Handle, &gEfiBlockIoProtocolGuid, Target.BlockIo, Target.BlockIo);
}

EFI_STATUS WriteGptLayout(EFI_HANDLE DiskHandle)
{
  Disk Target;
  EFI_STATUS Status = OpenDisk(DiskHandle, FALSE, TRUE, &Target);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  GptGeometry Geometry;
  if (!ComputeGptGeometry(Target.BlockSize(), Target.LastBlock(), &Geometry)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN BlockSize = Target.BlockSize();
  Zr::PoolPtr<UINT8> Block = Zr::AllocateZeroed<UINT8>(BlockSize);
  Zr::PoolPtr<UINT8> Primary = Zr::AllocateZeroed<UINT8>(BlockSize + kGptEntryArraySize);
  if (!Block || !Primary) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = BuildProtectiveMbr(Zr::MutableByteView(Block.Get(), BlockSize), Geometry.LastBlock);
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(0, Block.Get(), BlockSize);
  }
  if (!EFI_ERROR(Status)) {
    Status =
      BuildPrimaryGpt(Zr::MutableByteView(Primary.Get(), BlockSize + kGptEntryArraySize), Geometry, BootServiceCrc32);
  }
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(PRIMARY_PART_HEADER_LBA, Primary.Get(), BlockSize + kGptEntryArraySize);
  }
  if (!EFI_ERROR(Status)) {
    ZeroMem(Block.Get(), BlockSize);
    Status = BuildBackupHeader(*reinterpret_cast<EFI_PARTITION_TABLE_HEADER *>(Primary.Get()), Geometry.BackupArray,
                               Zr::MutableByteView(Block.Get(), BlockSize), BootServiceCrc32);
  }
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(Geometry.LastBlock, Block.Get(), BlockSize);
  }
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(Geometry.BackupArray, Primary.Get() + BlockSize, kGptEntryArraySize);
  }
  return EFI_ERROR(Status) ? Status : ReinstallBlockIo(Target);
}

BOOLEAN IsOsBootPartition(EFI_HANDLE Handle)
{
  for (EFI_DEVICE_PATH_PROTOCOL *Node = DevicePathFromHandle(Handle); (Node != nullptr) && !IsDevicePathEnd(Node);
       Node = NextDevicePathNode(Node)) {
    EFI_DEVICE_PATH_PROTOCOL *Next = NextDevicePathNode(Node);
    if (!IsDevicePathEnd(Next) || (DevicePathType(Node) != MEDIA_DEVICE_PATH) ||
        (DevicePathSubType(Node) != MEDIA_HARDDRIVE_DP) ||
        (DevicePathNodeLength(Node) < sizeof(HARDDRIVE_DEVICE_PATH))) {
      continue;
    }
    auto *HardDrive = reinterpret_cast<HARDDRIVE_DEVICE_PATH *>(Node);
    return (HardDrive->MBRType == MBR_TYPE_EFI_PARTITION_TABLE_HEADER) &&
           (HardDrive->SignatureType == SIGNATURE_TYPE_GUID) &&
           CompareGuid(reinterpret_cast<EFI_GUID *>(HardDrive->Signature), &kOsBootUnique);
  }
  return FALSE;
}

EFI_STATUS FindOsBootPartitionHandle(EFI_HANDLE *Partition)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return EFI_NOT_FOUND;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_BLOCK_IO_PROTOCOL *BlockIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&BlockIo))) ||
        !BlockIo->Media->MediaPresent || !BlockIo->Media->LogicalPartition) {
      continue;
    }
    if (IsOsBootPartition(Handles[Index])) {
      *Partition = Handles[Index];
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS AddOsBootPartition(EFI_HANDLE DiskHandle, EFI_HANDLE *Partition)
{
  Disk Target;
  EFI_STATUS Status = OpenDisk(DiskHandle, FALSE, FALSE, &Target);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN BlockSize = Target.BlockSize();
  Zr::PoolPtr<UINT8> Block = Zr::AllocateZeroed<UINT8>(BlockSize);
  if (!Block) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = Target.Read(0, Block.Get(), BlockSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (EFI_ERROR(CheckProtectiveMbr(Zr::ByteView(Block.Get(), BlockSize)))) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_PARTITION_TABLE_HEADER Header;
  ZeroMem(&Header, sizeof(Header));
  Status = Target.Read(PRIMARY_PART_HEADER_LBA, &Header, kGptHeaderSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (EFI_ERROR(CheckGptHeader(Zr::ByteView(reinterpret_cast<UINT8 *>(&Header), kGptHeaderSize), Target.LastBlock())) ||
      (Header.SizeOfPartitionEntry == 0) || (Header.NumberOfPartitionEntries == 0) ||
      (Header.NumberOfPartitionEntries > kGptEntryCount * 8)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN ArraySize = static_cast<UINTN>(Header.NumberOfPartitionEntries) * Header.SizeOfPartitionEntry;
  Zr::PoolPtr<UINT8> Entries = Zr::AllocateZeroed<UINT8>(ArraySize);
  if (!Entries) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = Target.Read(Header.PartitionEntryLBA, Entries.Get(), ArraySize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  PartitionRequest Request = {kEspType, kOsBootUnique, Wide(kOsBootName)};
  Status = AddPartitionEntry(&Header, Zr::MutableByteView(Entries.Get(), ArraySize), Request, BootServiceCrc32);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = Target.Write(PRIMARY_PART_HEADER_LBA, &Header, kGptHeaderSize);
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(Header.PartitionEntryLBA, Entries.Get(), ArraySize);
  }
  UINT64 BackupArray = Header.AlternateLBA - (ArraySize + BlockSize - 1) / BlockSize;
  if (!EFI_ERROR(Status)) {
    ZeroMem(Block.Get(), BlockSize);
    Status = BuildBackupHeader(Header, BackupArray, Zr::MutableByteView(Block.Get(), BlockSize), BootServiceCrc32);
  }
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(Header.AlternateLBA, Block.Get(), BlockSize);
  }
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(BackupArray, Entries.Get(), ArraySize);
  }
  if (!EFI_ERROR(Status)) {
    Status = ReinstallBlockIo(Target);
  }
  if (EFI_ERROR(Status) || (Partition == nullptr)) {
    return Status;
  }
  return FindOsBootPartitionHandle(Partition);
}

EFI_STATUS FormatFat32(CONST Disk &Target)
{
  Fat32Geometry Geometry;
  EFI_STATUS Status = ComputeFat32Geometry(Target.BlockSize(), Target.LastBlock() + 1, &Geometry);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Fat32BootSector Boot;
  Fat32FsInfo Info;
  BuildFat32BootSector(Geometry, &Boot);
  BuildFat32FsInfo(Geometry, &Info);
  Status = Target.Write(0, &Boot, kFatSectorSize);
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(kBackupBootSector, &Boot, kFatSectorSize);
  }
  if (!EFI_ERROR(Status)) {
    Status = Target.Write(kFsInfoSector, &Info, kFatSectorSize);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN FatBytes = static_cast<UINTN>(Geometry.FatSize) * Geometry.BytesPerSector;
  Zr::PoolPtr<UINT8> Fats = Zr::AllocateZeroed<UINT8>(2 * FatBytes);
  if (!Fats) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = BuildFatStart(Zr::MutableByteView(Fats.Get(), FatBytes));
  if (!EFI_ERROR(Status)) {
    Status = BuildFatStart(Zr::MutableByteView(Fats.Get() + FatBytes, FatBytes));
  }
  return EFI_ERROR(Status) ? Status : Target.Write(kFatReservedSectors, Fats.Get(), 2 * FatBytes);
}

EFI_STATUS FormatRamDiskPartition(EFI_HANDLE PartitionHandle)
{
  Disk Target;
  EFI_STATUS Status = OpenDisk(PartitionHandle, TRUE, FALSE, &Target);
  if (!EFI_ERROR(Status)) {
    Status = FormatFat32(Target);
  }
  return EFI_ERROR(Status) ? Status : ReinstallBlockIo(Target);
}

}  // namespace

EFI_STATUS CreateRecoveryRamDisk(EFI_HANDLE *PartitionHandle)
{
  ZR_RAM_DISK_FACTORY_PROTOCOL *Factory = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrRamDiskFactoryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Factory));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HANDLE DiskHandle = nullptr;
  Status = Factory->CreateRamDisk(Factory, kRamDiskSize, &DiskHandle);
  if (!EFI_ERROR(Status)) {
    Status = WriteGptLayout(DiskHandle);
    DEBUG((DEBUG_INFO, "ReimageAgent: partition table: %r\n", Status));
  }
  if (!EFI_ERROR(Status)) {
    Status = AddOsBootPartition(DiskHandle, PartitionHandle);
    DEBUG((DEBUG_INFO, "ReimageAgent: os_boot partition: %r\n", Status));
  }
  if (!EFI_ERROR(Status)) {
    Status = FormatRamDiskPartition(*PartitionHandle);
    DEBUG((DEBUG_INFO, "ReimageAgent: FAT32 format: %r\n", Status));
  }
  return Status;
}

}  // namespace Recovery
