/** @file
  The FAT32 file system of the recovery partition.
**/

#include "Fat32Layout.h"

namespace Recovery {
namespace {

/// Sectors-per-cluster by disk size, as the FAT specification tabulates it
/// for 512-byte sectors; 0 marks a disk too small for FAT32.
struct ClusterRow {
  UINT32 SectorLimit;
  UINT8 SectorsPerCluster;
};

constexpr ClusterRow kClusterTable[] = {
  {66600, 0}, {532480, 1}, {16777216, 8}, {33554432, 16}, {67108864, 32}, {0xFFFFFFFF, 64},
};

constexpr UINT8 kFatStart[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};

template <UINTN N>
VOID CopyText(CHAR8 (&Field)[N], const char (&Text)[N + 1])
{
  for (UINTN Index = 0; Index < N; Index++) {
    Field[Index] = Text[Index];
  }
}

template <typename T>
VOID Clear(T *Object)
{
  auto *Bytes = reinterpret_cast<UINT8 *>(Object);
  for (UINTN Index = 0; Index < sizeof(T); Index++) {
    Bytes[Index] = 0;
  }
}

}  // namespace

EFI_STATUS ComputeFat32Geometry(UINT32 BytesPerSector, UINT64 TotalSectors, Fat32Geometry *Geometry)
{
  if ((Geometry == nullptr) || (BytesPerSector < 512) || (BytesPerSector > MAX_UINT16)) {
    return EFI_INVALID_PARAMETER;
  }
  if (TotalSectors > MAX_UINT32) {
    return EFI_UNSUPPORTED;
  }
  UINT32 Total = static_cast<UINT32>(TotalSectors);
  UINT8 PerCluster = kClusterTable[Zr::CountOf(kClusterTable) - 1].SectorsPerCluster;
  for (CONST ClusterRow &Row : kClusterTable) {
    if (Row.SectorLimit >= Total) {
      PerCluster = Row.SectorsPerCluster;
      break;
    }
  }
  if (PerCluster == 0) {
    return EFI_UNSUPPORTED;
  }
  UINT32 FatSize = Total / ((256 * PerCluster + 2) / 2);
  UINT32 Metadata = kFatCount * FatSize + kFatReservedSectors;
  if (Metadata >= Total) {
    return EFI_UNSUPPORTED;
  }
  *Geometry = {BytesPerSector, Total, PerCluster, FatSize, (Total - Metadata) / PerCluster};
  return EFI_SUCCESS;
}

VOID BuildFat32BootSector(CONST Fat32Geometry &Geometry, Fat32BootSector *Sector)
{
  Clear(Sector);
  Sector->Jump[0] = 0xEB;
  Sector->Jump[1] = 0x34;
  Sector->Jump[2] = 0x90;
  CopyText(Sector->OemName, "MSDOS5.0");
  Sector->BytesPerSector = static_cast<UINT16>(Geometry.BytesPerSector);
  Sector->SectorsPerCluster = Geometry.SectorsPerCluster;
  Sector->ReservedSectors = kFatReservedSectors;
  Sector->NumFats = kFatCount;
  Sector->Media = 0xF8;
  Sector->SectorsPerTrack = 63;
  Sector->NumHeads = 255;
  Sector->HiddenSectors = 63;
  Sector->TotalSectors32 = Geometry.TotalSectors;
  Sector->FatSize32 = Geometry.FatSize;
  Sector->RootCluster = 2;
  Sector->FsInfoSector = kFsInfoSector;
  Sector->BackupBootSector = kBackupBootSector;
  Sector->DriveNumber = 0x80;
  Sector->BootSignature = 0x29;
  Sector->VolumeId = 0x12071990;
  CopyText(Sector->VolumeLabel, "NO NAME    ");
  CopyText(Sector->FileSystemType, "FAT32   ");
  Sector->Signature = 0xAA55;
}

VOID BuildFat32FsInfo(CONST Fat32Geometry &Geometry, Fat32FsInfo *Sector)
{
  Clear(Sector);
  Sector->LeadSignature = 0x41615252;
  Sector->StructSignature = 0x61417272;
  // Counts the root directory's cluster as free; readers treat it as a hint.
  Sector->FreeCount = Geometry.FreeClusters;
  Sector->NextFree = 2;
  Sector->TrailSignature = 0xAA550000;
}

EFI_STATUS BuildFatStart(Zr::MutableByteView Fat)
{
  if (Fat.Size() < sizeof(kFatStart)) {
    return EFI_BUFFER_TOO_SMALL;
  }
  for (UINTN Index = 0; Index < sizeof(kFatStart); Index++) {
    Fat[Index] = kFatStart[Index];
  }
  return EFI_SUCCESS;
}

}  // namespace Recovery
