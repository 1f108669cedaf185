/** @file
  The pure decisions around a boot: next boot's memory bins, the encrypted
  volume's boot sector and the disk-path match.
**/

#include <gtest/gtest.h>

#include "BitLocker.h"
#include "MemoryTypeInfo.h"
#include "PathBytes.h"

namespace {

using namespace BootTest;

TEST(MemoryTypeBins, GrowShrinkOrKeepAsTheBootUsedThem)
{
  struct Case {
    const char *Name;
    UINT32 Previous;
    UINT32 Current;
    BOOLEAN Defaults;
    UINT32 Next;
  };
  // Growth and shrinking both aim at use plus a quarter: 200 + 50 = 250 and 100 + 25 = 125. Two
  // pages plus a quarter stay below the minimum of four, so that case ends at 4.
  const Case Cases[] = {
    {"outgrown: a quarter more than used", 100, 200, FALSE, 250},
    {"used within the bin: kept", 100, 80, FALSE, 100},
    {"half unused, normal boot: kept", 400, 100, FALSE, 400},
    {"half unused, default settings: shrunk", 400, 100, TRUE, 125},
    {"tiny bins become four pages", 1, 2, FALSE, 4},
    {"too large to change", 100, 0xFF00, FALSE, 100},
  };
  for (const Case &Each : Cases) {
    EFI_MEMORY_TYPE_INFORMATION Previous[] = {{EfiRuntimeServicesData, Each.Previous}, {EfiMaxMemoryType, 0}};
    // The extra leading entry puts the runtime type at a different index than in Previous, so the
    // bins have to be matched by type and not by position.
    EFI_MEMORY_TYPE_INFORMATION Current[] = {
      {EfiBootServicesData, 999}, {EfiRuntimeServicesData, Each.Current}, {EfiMaxMemoryType, 0}};
    BOOLEAN Changed = Zr::AdjustMemoryTypeBins(Zr::Span<EFI_MEMORY_TYPE_INFORMATION>(Previous),
                                               Zr::Span<CONST EFI_MEMORY_TYPE_INFORMATION>(Current), Each.Defaults);
    EXPECT_EQ(Previous[0].NumberOfPages, Each.Next) << Each.Name;
    // The return value must be TRUE exactly when the page count moved.
    EXPECT_EQ(Changed, Each.Next != Each.Previous) << Each.Name;
  }
}

// Builds a 512-byte sector that is zero except for the eight signature bytes at offset 3; the
// terminating null is not copied.
Bytes BootSector(bool Encrypted)
{
  Bytes Sector(512, 0);
  const char Oem[] = "-FVE-FS-";
  if (Encrypted) {
    std::copy(Oem, Oem + 8, Sector.begin() + 3);
  } else {
    std::copy("MSDOS5.0", "MSDOS5.0" + 8, Sector.begin() + 3);
  }
  return Sector;
}

TEST(EncryptedVolume, BootSectorSignatureAndZeroFields)
{
  Bytes Encrypted = BootSector(true);
  EXPECT_TRUE(Zr::IsBitLockerBootSector(Zr::ByteView(Encrypted.data(), Encrypted.size())));
  Bytes Plain = BootSector(false);
  EXPECT_FALSE(Zr::IsBitLockerBootSector(Zr::ByteView(Plain.data(), Plain.size())));
  Bytes NonZero = Encrypted;
  NonZero[22] = 1;  // the UINT16 at 22 must be 0
  EXPECT_FALSE(Zr::IsBitLockerBootSector(Zr::ByteView(NonZero.data(), NonZero.size())));
  // The signature is intact here, but 100 bytes are too few for a boot sector.
  EXPECT_FALSE(Zr::IsBitLockerBootSector(Zr::ByteView(Encrypted.data(), 100)));

  Bytes Mbr(512, 0);
  // Partition entries are 16 bytes each from offset 446, with the starting LBA 8 bytes into the
  // entry. Entry 1 thus keeps it at 470, and the little-endian bytes 00 08 read as 0x0800 = 2048.
  Mbr[446 + 16 + 8] = 0x00;
  Mbr[446 + 16 + 9] = 0x08;  // entry 1 starts at LBA 2048
  EXPECT_EQ(Zr::MbrStartingLba(Zr::ByteView(Mbr.data(), Mbr.size()), 1), 2048u);
}

TEST(EncryptedVolume, DiskPathMatchesTheBootPathsControllers)
{
  Bytes Disk = Join({Pci(0x1C, 0), Pci(0, 0), Sata(1), End()});
  // The partition and file nodes after the disk's last node must not prevent the match; the two
  // paths below each change one controller node instead.
  Bytes Boot = Join({Pci(0x1C, 0), Pci(0, 0), Sata(1), HardDrive(1, 0x50), FilePathNode(u"\\B.EFI"), End()});
  Bytes OtherPort = Join({Pci(0x1C, 0), Pci(0, 0), Sata(2), HardDrive(1, 0x50), End()});
  Bytes OtherSlot = Join({Pci(0x1C, 1), Pci(0, 0), Sata(1), HardDrive(1, 0x50), End()});
  auto View = [](const Bytes &Path) { return Zr::ByteView(Path.data(), Path.size()); };
  EXPECT_TRUE(Zr::DiskPathMatches(View(Disk), View(Boot)));
  EXPECT_FALSE(Zr::DiskPathMatches(View(Disk), View(OtherPort)));
  EXPECT_FALSE(Zr::DiskPathMatches(View(Disk), View(OtherSlot)));
}

}  // namespace
