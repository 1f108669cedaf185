/** @file
  The FAT32 file system of the recovery partition: boot sector, FSInfo and
  the start of both FATs. Pure functions over sector buffers.
**/

#ifndef REIMAGE_AGENT_FAT32_LAYOUT_H_
#define REIMAGE_AGENT_FAT32_LAYOUT_H_

#include <Zr/Cxx.h>

namespace Recovery {

#pragma pack(push, 1)
struct Fat32BootSector {
  UINT8 Jump[3];
  CHAR8 OemName[8];
  UINT16 BytesPerSector;
  UINT8 SectorsPerCluster;
  UINT16 ReservedSectors;
  UINT8 NumFats;
  UINT16 RootEntries;
  UINT16 TotalSectors16;
  UINT8 Media;
  UINT16 FatSize16;
  UINT16 SectorsPerTrack;
  UINT16 NumHeads;
  UINT32 HiddenSectors;
  UINT32 TotalSectors32;
  UINT32 FatSize32;
  UINT16 ExtFlags;
  UINT16 FsVersion;
  UINT32 RootCluster;
  UINT16 FsInfoSector;
  UINT16 BackupBootSector;
  UINT8 Reserved[12];
  UINT8 DriveNumber;
  UINT8 Reserved1;
  UINT8 BootSignature;
  UINT32 VolumeId;
  CHAR8 VolumeLabel[11];
  CHAR8 FileSystemType[8];
  UINT8 BootCode[420];
  UINT16 Signature;
};

struct Fat32FsInfo {
  UINT32 LeadSignature;
  UINT8 Reserved1[480];
  UINT32 StructSignature;
  UINT32 FreeCount;
  UINT32 NextFree;
  UINT8 Reserved2[12];
  UINT32 TrailSignature;
};
#pragma pack(pop)

static_assert(sizeof(Fat32BootSector) == 512, "FAT32 boot sector");
static_assert(__builtin_offsetof(Fat32BootSector, DriveNumber) == 64, "DriveNumber at 64");
static_assert(__builtin_offsetof(Fat32BootSector, VolumeLabel) == 71, "VolumeLabel at 71");
static_assert(sizeof(Fat32FsInfo) == 512, "FSInfo sector");
static_assert(__builtin_offsetof(Fat32FsInfo, FreeCount) == 488, "free count at 488");

constexpr UINT16 kFatReservedSectors = 32;
constexpr UINT8 kFatCount = 2;
constexpr UINT16 kFsInfoSector = 1;
constexpr UINT16 kBackupBootSector = 6;
constexpr UINTN kFatSectorSize = 512;  ///< bytes written per boot and FSInfo sector

/// The numbers the boot sector carries for a partition of TotalSectors.
struct Fat32Geometry {
  UINT32 BytesPerSector;
  UINT32 TotalSectors;
  UINT8 SectorsPerCluster;
  UINT32 FatSize;
  UINT32 FreeClusters;
};

/// EFI_UNSUPPORTED for a partition too small for FAT32 (no cluster size) or
/// too large for its 32-bit sector count; EFI_INVALID_PARAMETER for a
/// sector size the boot sector cannot state.
EFI_STATUS ComputeFat32Geometry(UINT32 BytesPerSector, UINT64 TotalSectors, Fat32Geometry *Geometry);

VOID BuildFat32BootSector(CONST Fat32Geometry &Geometry, Fat32BootSector *Sector);
VOID BuildFat32FsInfo(CONST Fat32Geometry &Geometry, Fat32FsInfo *Sector);

/// One FAT (FatSize sectors, zeroed by the caller): the media entry, the
/// reserved entry and the end of the root directory's one-cluster chain.
EFI_STATUS BuildFatStart(Zr::MutableByteView Fat);

}  // namespace Recovery

#endif
