/** @file
  Recognising a disk that carries an encrypted (BitLocker) volume, as pure
  functions over sectors and device paths.
**/

#ifndef ZR_BOOT_OPTION_BIT_LOCKER_H_
#define ZR_BOOT_OPTION_BIT_LOCKER_H_

#include <Zr/Cxx.h>

namespace Zr {

inline constexpr UINTN kSectorSize = 512;
inline constexpr UINTN kMbrPartitionEntries = 4;

/// OEM id "-FVE-FS-" at byte 3 and the zero fields of its boot sector.
BOOLEAN IsBitLockerBootSector(ByteView Sector);

/// StartingLBA of MBR partition entry Index (0..3) of the sector at LBA 0.
UINT32 MbrStartingLba(ByteView Mbr, UINTN Index);

/// Each PCI node of the disk path matches the next PCI node of the boot path
/// by device and function, and the disk path's nodes occur contiguously in it.
BOOLEAN DiskPathMatches(ByteView DiskPath, ByteView BootPath);

}  // namespace Zr

#endif
