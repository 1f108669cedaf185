/** @file
  The RAM disk's GPT and FAT32 as built for 1 GiB of 512-byte blocks,
  checked against the stated numbers and then judged by sgdisk, fsck.fat
  and mtools on a sparse image file.
**/

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Fat32Layout.h"
#include "GptLayout.h"

namespace {

using namespace Recovery;

constexpr UINT32 kBlock = 512;
constexpr UINT64 kDiskSize = 0x40000000;
constexpr UINT64 kLastBlock = kDiskSize / kBlock - 1;

constexpr EFI_GUID kEspType = {0xC12A7328, 0xF81F, 0x11D2, {0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B}};
constexpr EFI_GUID kOsBootUnique = {0x172645B4, 0x1B04, 0x4596, {0x8F, 0xCD, 0xF7, 0xD1, 0x50, 0x79, 0xF1, 0x88}};

UINT32 Crc32(CONST VOID *Data, UINTN Size)
{
  return static_cast<UINT32>(crc32(0, static_cast<const Bytef *>(Data), static_cast<uInt>(Size)));
}

/// Runs a shell command; its exit code and everything it printed.
struct Outcome {
  int Code;
  std::string Output;
};

Outcome Shell(const std::string &Command)
{
  Outcome Result = {-1, {}};
  FILE *Pipe = popen((Command + " 2>&1").c_str(), "r");
  if (Pipe == nullptr) {
    return Result;
  }
  char Line[512];
  while (fgets(Line, sizeof(Line), Pipe) != nullptr) {
    Result.Output += Line;
  }
  int Status = pclose(Pipe);
  Result.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Result;
}

/// The disk as the driver leaves it, written block by block into a sparse file.
class RamDiskImage : public ::testing::Test {
protected:
  void SetUp() override
  {
    char Template[] = "/tmp/zr-ramdisk-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    mDirectory = Template;
    mDiskPath = mDirectory + "/disk.img";
    mPartitionPath = mDirectory + "/part.img";
    mDisk = open(mDiskPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(mDisk, 0);
    ASSERT_EQ(ftruncate(mDisk, kDiskSize), 0);
  }

  void TearDown() override
  {
    close(mDisk);
    Shell("rm -rf '" + mDirectory + "'");
  }

  void Write(UINT64 Lba, const void *Data, size_t Size)
  {
    ASSERT_EQ(pwrite(mDisk, Data, Size, static_cast<off_t>(Lba * kBlock)), static_cast<ssize_t>(Size));
  }

  void Read(UINT64 Lba, void *Data, size_t Size)
  {
    ASSERT_EQ(pread(mDisk, Data, Size, static_cast<off_t>(Lba * kBlock)), static_cast<ssize_t>(Size));
  }

  /// What WriteGptLayout writes.
  void WriteGpt(GptGeometry *Geometry)
  {
    ASSERT_TRUE(ComputeGptGeometry(kBlock, kLastBlock, Geometry));
    std::vector<UINT8> Mbr(kBlock);
    ASSERT_EQ(BuildProtectiveMbr(Zr::MutableByteView(Mbr.data(), Mbr.size()), kLastBlock), EFI_SUCCESS);
    Write(0, Mbr.data(), Mbr.size());
    std::vector<UINT8> Primary(kBlock + kGptEntryArraySize);
    ASSERT_EQ(BuildPrimaryGpt(Zr::MutableByteView(Primary.data(), Primary.size()), *Geometry, Crc32), EFI_SUCCESS);
    Write(1, Primary.data(), Primary.size());
    std::vector<UINT8> Backup(kBlock);
    ASSERT_EQ(BuildBackupHeader(*reinterpret_cast<EFI_PARTITION_TABLE_HEADER *>(Primary.data()), Geometry->BackupArray,
                                Zr::MutableByteView(Backup.data(), Backup.size()), Crc32),
              EFI_SUCCESS);
    Write(kLastBlock, Backup.data(), Backup.size());
    Write(Geometry->BackupArray, Primary.data() + kBlock, kGptEntryArraySize);
  }

  /// What AddOsBootPartition checks, reads and writes back.
  EFI_STATUS AddOsBoot(EFI_PARTITION_ENTRY *Added)
  {
    std::vector<UINT8> Mbr(kBlock);
    Read(0, Mbr.data(), Mbr.size());
    EFI_STATUS Status = CheckProtectiveMbr(Zr::ByteView(Mbr.data(), Mbr.size()));
    if (EFI_ERROR(Status)) {
      return Status;
    }
    EFI_PARTITION_TABLE_HEADER Header;
    Read(1, &Header, sizeof(Header));
    Status = CheckGptHeader(Zr::ByteView(reinterpret_cast<UINT8 *>(&Header), kGptHeaderSize), kLastBlock);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    std::vector<UINT8> Entries(Header.NumberOfPartitionEntries * Header.SizeOfPartitionEntry);
    Read(Header.PartitionEntryLBA, Entries.data(), Entries.size());
    PartitionRequest Request = {kEspType, kOsBootUnique, reinterpret_cast<const CHAR16 *>(u"os_boot")};
    Status = AddPartitionEntry(&Header, Zr::MutableByteView(Entries.data(), Entries.size()), Request, Crc32);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Write(1, &Header, kGptHeaderSize);
    Write(Header.PartitionEntryLBA, Entries.data(), Entries.size());
    UINT64 BackupArray = Header.AlternateLBA - (Entries.size() + kBlock - 1) / kBlock;
    std::vector<UINT8> Backup(kBlock);
    BuildBackupHeader(Header, BackupArray, Zr::MutableByteView(Backup.data(), Backup.size()), Crc32);
    Write(Header.AlternateLBA, Backup.data(), Backup.size());
    Write(BackupArray, Entries.data(), Entries.size());
    for (size_t Offset = 0; Offset < Entries.size(); Offset += Header.SizeOfPartitionEntry) {
      auto *Entry = reinterpret_cast<EFI_PARTITION_ENTRY *>(Entries.data() + Offset);
      if (memcmp(&Entry->UniquePartitionGUID, &kOsBootUnique, sizeof(EFI_GUID)) == 0) {
        *Added = *Entry;
      }
    }
    return EFI_SUCCESS;
  }

  /// What FormatFat32 writes, into a partition image of its own for fsck.fat.
  void FormatPartition(const EFI_PARTITION_ENTRY &Partition, Fat32Geometry *Geometry)
  {
    UINT64 Sectors = Partition.EndingLBA - Partition.StartingLBA + 1;
    ASSERT_EQ(ComputeFat32Geometry(kBlock, Sectors, Geometry), EFI_SUCCESS);
    Fat32BootSector Boot;
    Fat32FsInfo Info;
    BuildFat32BootSector(*Geometry, &Boot);
    BuildFat32FsInfo(*Geometry, &Info);
    std::vector<UINT8> Fats(2 * static_cast<size_t>(Geometry->FatSize) * kBlock);
    ASSERT_EQ(BuildFatStart(Zr::MutableByteView(Fats.data(), Fats.size() / 2)), EFI_SUCCESS);
    ASSERT_EQ(BuildFatStart(Zr::MutableByteView(Fats.data() + Fats.size() / 2, Fats.size() / 2)), EFI_SUCCESS);

    UINT64 Base = Partition.StartingLBA;
    Write(Base + 0, &Boot, sizeof(Boot));
    Write(Base + kBackupBootSector, &Boot, sizeof(Boot));
    Write(Base + kFsInfoSector, &Info, sizeof(Info));
    Write(Base + kFatReservedSectors, Fats.data(), Fats.size());
  }

  /// The partition alone, for tools that take no offset.
  void ExtractPartition(const EFI_PARTITION_ENTRY &Partition)
  {
    UINT64 Sectors = Partition.EndingLBA - Partition.StartingLBA + 1;
    ASSERT_EQ(Shell("dd if='" + mDiskPath + "' of='" + mPartitionPath +
                    "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(Partition.StartingLBA * kBlock) +
                    " count=" + std::to_string(Sectors * kBlock) + " conv=sparse status=none")
                .Code,
              0);
  }

  std::string mDirectory;
  std::string mDiskPath;
  std::string mPartitionPath;
  int mDisk = -1;
};

TEST_F(RamDiskImage, StatedNumbersForOneGibibyte)
{
  GptGeometry Geometry;
  WriteGpt(&Geometry);
  EXPECT_EQ(Geometry.LastBlock, 2097151u);
  EXPECT_EQ(Geometry.FirstUsable, 35u);
  EXPECT_EQ(Geometry.LastUsable, kLastBlock - 33);
  EXPECT_EQ(Geometry.BackupArray, kLastBlock - 32);

  MASTER_BOOT_RECORD Mbr;
  Read(0, &Mbr, sizeof(Mbr));
  UINT32 MbrSize = 0;
  memcpy(&MbrSize, Mbr.Partition[0].SizeInLBA, 4);
  EXPECT_EQ(MbrSize, 2097151u);

  EFI_PARTITION_ENTRY Partition = {};
  ASSERT_EQ(AddOsBoot(&Partition), EFI_SUCCESS);
  EXPECT_EQ(Partition.StartingLBA, 35u);
  EXPECT_EQ(Partition.EndingLBA, kLastBlock - 33);

  Fat32Geometry Fat;
  FormatPartition(Partition, &Fat);
  EXPECT_EQ(Fat.SectorsPerCluster, 8);
  EXPECT_EQ(Fat.FatSize, 2045u);
  EXPECT_EQ(Fat.FatSize, Fat.TotalSectors / 1025);
}

TEST_F(RamDiskImage, SecondOsBootPartitionIsRefused)
{
  GptGeometry Geometry;
  WriteGpt(&Geometry);
  EFI_PARTITION_ENTRY Partition = {};
  ASSERT_EQ(AddOsBoot(&Partition), EFI_SUCCESS);
  EXPECT_EQ(AddOsBoot(&Partition), EFI_INVALID_PARAMETER);
}

TEST_F(RamDiskImage, PartitionStartsAfterTheHighestUsedEntry)
{
  GptGeometry Geometry;
  WriteGpt(&Geometry);
  // A table whose first entry already holds another partition.
  EFI_PARTITION_TABLE_HEADER Header;
  Read(1, &Header, sizeof(Header));
  std::vector<UINT8> Entries(kGptEntryArraySize);
  Read(2, Entries.data(), Entries.size());
  auto *First = reinterpret_cast<EFI_PARTITION_ENTRY *>(Entries.data());
  First->PartitionTypeGUID = kEspType;
  First->UniquePartitionGUID = {1, 2, 3, {4}};
  First->StartingLBA = 35;
  First->EndingLBA = 4095;
  Write(2, Entries.data(), Entries.size());

  EFI_PARTITION_ENTRY Partition = {};
  ASSERT_EQ(AddOsBoot(&Partition), EFI_SUCCESS);
  EXPECT_EQ(Partition.StartingLBA, 4096u);
}

TEST_F(RamDiskImage, ForeignToolsAcceptTheImage)
{
  GptGeometry Geometry;
  WriteGpt(&Geometry);
  EFI_PARTITION_ENTRY Partition = {};
  ASSERT_EQ(AddOsBoot(&Partition), EFI_SUCCESS);
  Fat32Geometry Fat;
  FormatPartition(Partition, &Fat);
  ExtractPartition(Partition);

  Outcome Gpt = Shell("sgdisk --verify '" + mDiskPath + "'");
  EXPECT_EQ(Gpt.Code, 0) << Gpt.Output;
  EXPECT_NE(Gpt.Output.find("No problems found"), std::string::npos) << Gpt.Output;
  Outcome Table = Shell("sgdisk --print '" + mDiskPath + "'");
  EXPECT_NE(Table.Output.find("os_boot"), std::string::npos) << Table.Output;
  EXPECT_NE(Table.Output.find("48B70991-4135-4722-AFBB-6978619F4D78"), std::string::npos) << Table.Output;
  Outcome Info = Shell("sgdisk --info=1 '" + mDiskPath + "'");
  EXPECT_NE(Info.Output.find("172645B4-1B04-4596-8FCD-F7D15079F188"), std::string::npos) << Info.Output;
  EXPECT_NE(Info.Output.find("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), std::string::npos) << Info.Output;

  // The stated FSInfo free count includes the root directory's cluster: the
  // one remark fsck may make is that hint; nothing else may be wrong.
  Outcome Check = Shell("fsck.fat -n -v '" + mPartitionPath + "'");
  std::string Remarks = Check.Output;
  EXPECT_NE(Remarks.find("2 FATs, 32 bit entries"), std::string::npos) << Remarks;
  EXPECT_EQ(Remarks.find("differ"), std::string::npos) << Remarks;  // backup boot sector
  EXPECT_EQ(Remarks.find("corrupt"), std::string::npos) << Remarks;
  EXPECT_EQ(Remarks.find("Invalid"), std::string::npos) << Remarks;
  bool OnlyHint = (Check.Code == 0) ||
                  (Remarks.find("Free cluster summary wrong (" + std::to_string(Fat.FreeClusters) + " vs. really " +
                                std::to_string(Fat.FreeClusters - 1) + ")") != std::string::npos);
  EXPECT_TRUE(OnlyHint) << Remarks;

  // mtools reads the partition inside the disk image and can use it.
  std::string Volume = "'" + mDiskPath + "'@@" + std::to_string(Partition.StartingLBA * kBlock);
  Outcome Listing = Shell("MTOOLS_SKIP_CHECK=1 mdir -i " + Volume + " ::/");
  EXPECT_EQ(Listing.Code, 0) << Listing.Output;
  EXPECT_NE(Listing.Output.find("Serial Number is 1207-1990"), std::string::npos) << Listing.Output;
  std::string Payload = mDirectory + "/bootx64.efi";
  ASSERT_EQ(Shell("head -c 300000 /dev/urandom > '" + Payload + "'").Code, 0);
  EXPECT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mmd -i " + Volume + " ::/efi ::/efi/boot").Code, 0);
  Outcome Copy = Shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + Volume + " '" + Payload + "' ::/efi/boot/bootx64.efi");
  EXPECT_EQ(Copy.Code, 0) << Copy.Output;
  Outcome Back = Shell("MTOOLS_SKIP_CHECK=1 mtype -i " + Volume + " ::/efi/boot/bootx64.efi | cmp - '" + Payload + "'");
  EXPECT_EQ(Back.Code, 0) << Back.Output;
}

}  // namespace
