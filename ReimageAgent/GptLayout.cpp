/** @file
  The GUID partition table of the recovery RAM disk.
**/

#include "GptLayout.h"

namespace Recovery {
namespace {

constexpr UINT64 kGptSignature = 0x5452415020494645ULL;  // "EFI PART"

VOID Fill(Zr::MutableByteView Bytes, UINT8 Value)
{
  for (UINT8 &Byte : Bytes) {
    Byte = Value;
  }
}

VOID CopyBytes(VOID *Destination, CONST VOID *Source, UINTN Size)
{
  auto *To = static_cast<UINT8 *>(Destination);
  auto *From = static_cast<CONST UINT8 *>(Source);
  for (UINTN Index = 0; Index < Size; Index++) {
    To[Index] = From[Index];
  }
}

BOOLEAN GuidsEqual(CONST EFI_GUID &A, CONST EFI_GUID &B)
{
  auto *Left = reinterpret_cast<CONST UINT8 *>(&A);
  auto *Right = reinterpret_cast<CONST UINT8 *>(&B);
  for (UINTN Index = 0; Index < sizeof(EFI_GUID); Index++) {
    if (Left[Index] != Right[Index]) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOLEAN IsFreeEntryType(CONST EFI_GUID &Type)
{
  for (UINT8 Byte : Zr::BytesOf(Type)) {
    if (Byte != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

VOID SealHeader(EFI_PARTITION_TABLE_HEADER *Header, Crc32Function Crc32)
{
  Header->Header.CRC32 = 0;
  Header->Header.CRC32 = Crc32(Header, kGptHeaderSize);
}

}  // namespace

BOOLEAN ComputeGptGeometry(UINT32 BlockSize, UINT64 LastBlock, GptGeometry *Geometry)
{
  if ((Geometry == nullptr) || (BlockSize < 512) || ((BlockSize % 512) != 0)) {
    return FALSE;
  }
  UINT64 EntryBlocks = (kGptEntryArraySize + BlockSize - 1) / BlockSize;
  // Both tables, one usable block and the MBR must fit.
  if (LastBlock < 2 * EntryBlocks + 4) {
    return FALSE;
  }
  *Geometry = {
    BlockSize, LastBlock, EntryBlocks, EntryBlocks + 3, LastBlock - EntryBlocks - 1, LastBlock - EntryBlocks};
  return TRUE;
}

EFI_STATUS BuildProtectiveMbr(Zr::MutableByteView Block, UINT64 LastBlock)
{
  if (Block.Size() < sizeof(MASTER_BOOT_RECORD)) {
    return EFI_BUFFER_TOO_SMALL;
  }
  Fill(Block, 0);
  auto *Mbr = reinterpret_cast<MASTER_BOOT_RECORD *>(Block.Data());
  MBR_PARTITION_RECORD &Record = Mbr->Partition[0];
  Record.BootIndicator = 0x00;
  Record.StartHead = 0x00;
  Record.StartSector = 0x02;
  Record.StartTrack = 0x00;
  Record.OSIndicator = PMBR_GPT_PARTITION;
  Record.EndHead = 0x0F;
  Record.EndSector = 0xFF;
  Record.EndTrack = 0xFF;
  UINT32 Start = 1;
  UINT32 Size = (LastBlock > MAX_UINT32) ? MAX_UINT32 : static_cast<UINT32>(LastBlock);
  CopyBytes(Record.StartingLBA, &Start, sizeof(Start));
  CopyBytes(Record.SizeInLBA, &Size, sizeof(Size));
  Mbr->Signature = MBR_SIGNATURE;
  return EFI_SUCCESS;
}

EFI_STATUS BuildPrimaryGpt(Zr::MutableByteView Image, CONST GptGeometry &Geometry, Crc32Function Crc32)
{
  if ((Crc32 == nullptr) || (Image.Size() != Geometry.BlockSize + kGptEntryArraySize)) {
    return EFI_INVALID_PARAMETER;
  }
  Fill(Image, 0);
  auto *Header = reinterpret_cast<EFI_PARTITION_TABLE_HEADER *>(Image.Data());
  Header->Header.Signature = kGptSignature;
  Header->Header.Revision = kGptRevision;
  Header->Header.HeaderSize = kGptHeaderSize;
  Header->MyLBA = PRIMARY_PART_HEADER_LBA;
  Header->AlternateLBA = Geometry.LastBlock;
  Header->FirstUsableLBA = Geometry.FirstUsable;
  Header->LastUsableLBA = Geometry.LastUsable;
  Header->DiskGUID = {0x48B70991, 0x4135, 0x4722, {0xAF, 0xBB, 0x69, 0x78, 0x61, 0x9F, 0x4D, 0x78}};
  Header->PartitionEntryLBA = 2;
  Header->NumberOfPartitionEntries = kGptEntryCount;
  Header->SizeOfPartitionEntry = kGptEntrySize;
  Header->PartitionEntryArrayCRC32 = Crc32(Image.Data() + Geometry.BlockSize, kGptEntryArraySize);
  SealHeader(Header, Crc32);
  return EFI_SUCCESS;
}

EFI_STATUS BuildBackupHeader(CONST EFI_PARTITION_TABLE_HEADER &Primary, UINT64 EntryLba, Zr::MutableByteView Block,
                             Crc32Function Crc32)
{
  if ((Crc32 == nullptr) || (Block.Size() < sizeof(EFI_PARTITION_TABLE_HEADER))) {
    return EFI_INVALID_PARAMETER;
  }
  Fill(Block, 0);
  auto *Backup = reinterpret_cast<EFI_PARTITION_TABLE_HEADER *>(Block.Data());
  CopyBytes(Backup, &Primary, kGptHeaderSize);
  Backup->MyLBA = Primary.AlternateLBA;
  Backup->AlternateLBA = Primary.MyLBA;
  Backup->PartitionEntryLBA = EntryLba;
  SealHeader(Backup, Crc32);
  return EFI_SUCCESS;
}

EFI_STATUS CheckProtectiveMbr(Zr::ByteView Block)
{
  if (Block.Size() < sizeof(MASTER_BOOT_RECORD)) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Mbr = reinterpret_cast<CONST MASTER_BOOT_RECORD *>(Block.Data());
  UINT32 Start = 0;
  Zr::ReadLe(Zr::ByteView(Mbr->Partition[0].StartingLBA, 4), 0, &Start);
  if ((Mbr->Signature != MBR_SIGNATURE) || (Mbr->Partition[0].BootIndicator != 0) ||
      (Mbr->Partition[0].OSIndicator != PMBR_GPT_PARTITION) || (Start != 1)) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

EFI_STATUS CheckGptHeader(Zr::ByteView Header, UINT64 LastBlock)
{
  if (Header.Size() < kGptHeaderSize) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Table = reinterpret_cast<CONST EFI_PARTITION_TABLE_HEADER *>(Header.Data());
  if ((Table->MyLBA != PRIMARY_PART_HEADER_LBA) || (Table->AlternateLBA != LastBlock) ||
      (Table->Header.Signature != kGptSignature) || (Table->Header.Revision != kGptRevision)) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

EFI_STATUS AddPartitionEntry(EFI_PARTITION_TABLE_HEADER *Header, Zr::MutableByteView Entries,
                             CONST PartitionRequest &Request, Crc32Function Crc32)
{
  if ((Header == nullptr) || (Crc32 == nullptr) || (Request.Name == nullptr) || IsFreeEntryType(Request.TypeGuid)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN NameLength = 0;
  while (Request.Name[NameLength] != 0) {
    if (++NameLength > kMaxPartitionNameLength) {
      return EFI_INVALID_PARAMETER;
    }
  }
  UINT64 EntrySize = Header->SizeOfPartitionEntry;
  UINT64 Count = Header->NumberOfPartitionEntries;
  if ((EntrySize < sizeof(EFI_PARTITION_ENTRY)) || (Count == 0) || (Count > Entries.Size() / EntrySize)) {
    return EFI_INVALID_PARAMETER;
  }

  constexpr UINT64 kNoEntry = MAX_UINT64;
  UINT64 Free = kNoEntry;
  UINT64 HighestEnd = 0;
  for (UINT64 Index = 0; Index < Count; Index++) {
    auto *Entry = reinterpret_cast<CONST EFI_PARTITION_ENTRY *>(Entries.Data() + Index * EntrySize);
    if (IsFreeEntryType(Entry->PartitionTypeGUID)) {
      if (Free == kNoEntry) {
        Free = Index;
      }
      continue;
    }
    if (GuidsEqual(Entry->UniquePartitionGUID, Request.UniqueGuid)) {
      return EFI_INVALID_PARAMETER;
    }
    if (Entry->EndingLBA > HighestEnd) {
      HighestEnd = Entry->EndingLBA;
    }
  }
  if (Free == kNoEntry) {
    return EFI_OUT_OF_RESOURCES;
  }

  UINT64 Start = (Free == 0) ? Header->FirstUsableLBA : HighestEnd + 1;
  if (Start > Header->LastUsableLBA) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *Entry = reinterpret_cast<EFI_PARTITION_ENTRY *>(Entries.Data() + Free * EntrySize);
  Fill(Zr::MutableByteView(reinterpret_cast<UINT8 *>(Entry), sizeof(*Entry)), 0);
  Entry->PartitionTypeGUID = Request.TypeGuid;
  Entry->UniquePartitionGUID = Request.UniqueGuid;
  Entry->StartingLBA = Start;
  Entry->EndingLBA = Header->LastUsableLBA;
  Entry->Attributes = 0;
  for (UINTN Index = 0; Index < NameLength; Index++) {
    Entry->PartitionName[Index] = Request.Name[Index];
  }
  Header->PartitionEntryArrayCRC32 = Crc32(Entries.Data(), static_cast<UINTN>(Count * EntrySize));
  SealHeader(Header, Crc32);
  return EFI_SUCCESS;
}

}  // namespace Recovery
