/** @file
  The GUID partition table of the recovery RAM disk: protective MBR,
  primary and backup headers and entry arrays, and adding the "os_boot"
  partition. Pure functions over block buffers; the caller does the I/O.
**/

#ifndef REIMAGE_AGENT_GPT_LAYOUT_H_
#define REIMAGE_AGENT_GPT_LAYOUT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <IndustryStandard/Mbr.h>
#include <Uefi/UefiGpt.h>
}

namespace Recovery {

constexpr UINT32 kGptEntryCount = 128;
constexpr UINT32 kGptEntrySize = 128;
constexpr UINTN kGptEntryArraySize = UINTN{kGptEntryCount} * kGptEntrySize;  // 16 KiB
constexpr UINT32 kGptHeaderSize = 92;
constexpr UINT32 kGptRevision = 0x00010000;
constexpr UINTN kMaxPartitionNameLength = 35;

/// CRC32 as the boot service computes it.
using Crc32Function = UINT32 (*)(CONST VOID *Data, UINTN Size);

/// Where everything lies on a disk of LastBlock + 1 blocks.
struct GptGeometry {
  UINT32 BlockSize;
  UINT64 LastBlock;
  UINT64 EntryBlocks;  ///< ceil(16 KiB / BlockSize)
  UINT64 FirstUsable;  ///< EntryBlocks + 3
  UINT64 LastUsable;   ///< LastBlock - EntryBlocks - 1
  UINT64 BackupArray;  ///< LastBlock - EntryBlocks
};

/// FALSE for a block size below 512 or not a multiple of 512, or a disk too
/// small for both tables.
BOOLEAN ComputeGptGeometry(UINT32 BlockSize, UINT64 LastBlock, GptGeometry *Geometry);

/// The protective MBR into Block (one block, at least 512 bytes).
EFI_STATUS BuildProtectiveMbr(Zr::MutableByteView Block, UINT64 LastBlock);

/// Primary header and empty entry array: Image is BlockSize + 16 KiB bytes,
/// the header block first, the array right after it.
EFI_STATUS BuildPrimaryGpt(Zr::MutableByteView Image, CONST GptGeometry &Geometry, Crc32Function Crc32);

/// The backup header (one block) for a primary header: MyLBA and
/// AlternateLBA exchanged, the entries at EntryLba, its own CRC.
EFI_STATUS BuildBackupHeader(CONST EFI_PARTITION_TABLE_HEADER &Primary, UINT64 EntryLba, Zr::MutableByteView Block,
                             Crc32Function Crc32);

/// The checks made before a partition is added.
EFI_STATUS CheckProtectiveMbr(Zr::ByteView Block);
EFI_STATUS CheckGptHeader(Zr::ByteView Header, UINT64 LastBlock);

/// What a new partition is.
struct PartitionRequest {
  EFI_GUID TypeGuid;
  EFI_GUID UniqueGuid;
  CONST CHAR16 *Name;
};

/// Fills the first free entry of Entries (the array the header describes)
/// and updates the header's array CRC and header CRC. EFI_INVALID_PARAMETER
/// for a free-entry type, a long name or a unique GUID already present;
/// EFI_OUT_OF_RESOURCES when no entry is free.
EFI_STATUS AddPartitionEntry(EFI_PARTITION_TABLE_HEADER *Header, Zr::MutableByteView Entries,
                             CONST PartitionRequest &Request, Crc32Function Crc32);

}  // namespace Recovery

#endif
