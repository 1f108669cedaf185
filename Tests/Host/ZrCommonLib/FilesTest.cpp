/** @file
  Whole-file reads and writes on the in-memory volumes, and the label of
  the local recovery volume.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <Zr/Scopes.h>

extern "C" {
#include <Library/ZrCommonLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

class FilesTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    mVolume = &Fw().Files().AddVolume(u"QK_EMR");
    mVolume->PutFile(u"\\EFI\\Manifest.txt", std::string_view("0123456789"));
    mVolume->PutFile(u"\\Empty.bin", std::string_view());
  }

  /// Reads Name through ReadFileToPool and frees the buffer.
  EFI_STATUS Read(const CHAR16 *Name, UINTN MaxSize, std::string *Contents)
  {
    Zr::FileHandle Root(OpenRootDirectory(mVolume->Handle()));
    VOID *Buffer = nullptr;
    UINTN Size = 0;
    EFI_STATUS Status = ReadFileToPool(Root.Get(), Name, &Buffer, &Size, MaxSize);
    if (!EFI_ERROR(Status)) {
      EXPECT_TRUE(Fw().IsPool(Buffer));
      Contents->assign(static_cast<char *>(Buffer), Size);
    } else {
      EXPECT_EQ(Buffer, nullptr) << "no buffer on failure";
    }
    FreeAndNull(&Buffer);
    return Status;
  }

  Zr::Host::FakeVolume *mVolume = nullptr;
};

TEST_F(FilesTest, ReadsWholeFilesUpToTheCeiling)
{
  std::string Contents;
  EXPECT_EQ(Read(u"\\EFI\\Manifest.txt"_c16, 0, &Contents), EFI_SUCCESS);
  EXPECT_EQ(Contents, "0123456789");
  EXPECT_EQ(Read(u"\\efi\\manifest.TXT"_c16, 10, &Contents), EFI_SUCCESS) << "FAT names ignore case";
  EXPECT_EQ(Read(u"\\EFI\\Manifest.txt"_c16, 9, &Contents), EFI_LOAD_ERROR);
  EXPECT_EQ(Read(u"\\Empty.bin"_c16, 0, &Contents), EFI_INVALID_PARAMETER) << "an empty file gives no buffer";
  EXPECT_EQ(Read(u"\\Absent.txt"_c16, 0, &Contents), EFI_NOT_FOUND);
}

TEST_F(FilesTest, ReadFailuresFreeTheBuffer)
{
  Fw().Fail({"File.Read", EFI_DEVICE_ERROR});
  std::string Contents;
  EXPECT_EQ(Read(u"\\EFI\\Manifest.txt"_c16, 0, &Contents), EFI_DEVICE_ERROR);
  Fw().ClearFailures();
  Fw().Fail({"File.GetInfo", EFI_DEVICE_ERROR});
  EXPECT_EQ(Read(u"\\EFI\\Manifest.txt"_c16, 0, &Contents), EFI_DEVICE_ERROR);
}

TEST_F(FilesTest, ReadRefusesAnOccupiedBuffer)
{
  Zr::FileHandle Root(OpenRootDirectory(mVolume->Handle()));
  UINT8 Mine = 0;
  VOID *Buffer = &Mine;
  UINTN Size = 0;
  EXPECT_EQ(ReadFileToPool(Root.Get(), u"\\EFI\\Manifest.txt"_c16, &Buffer, &Size, 0), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Buffer, &Mine);
  EXPECT_EQ(ReadFileToPool(nullptr, u"\\EFI\\Manifest.txt"_c16, &Buffer, &Size, 0), EFI_INVALID_PARAMETER);
}

TEST_F(FilesTest, ReadFromVolumeNeedsAFileSystem)
{
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  EXPECT_EQ(ReadFileFromVolume(Fw().ImageHandle(), u"\\EFI\\Manifest.txt"_c16, &Buffer, &Size, 0), EFI_NOT_FOUND);
  EXPECT_EQ(ReadFileFromVolume(nullptr, u"\\EFI\\Manifest.txt"_c16, &Buffer, &Size, 0), EFI_INVALID_PARAMETER);
  ASSERT_EQ(ReadFileFromVolume(mVolume->Handle(), u"\\EFI\\Manifest.txt"_c16, &Buffer, &Size, 0), EFI_SUCCESS);
  EXPECT_EQ(Size, 10u);
  FreeAndNull(&Buffer);
  Fw().Fail({"FileSystem.OpenVolume", EFI_NO_MEDIA});
  EXPECT_EQ(ReadFileFromVolume(mVolume->Handle(), u"\\EFI\\Manifest.txt"_c16, &Buffer, &Size, 0), EFI_NOT_FOUND);
}

TEST_F(FilesTest, OnlyTheExactLabelIsTheLocalRecoveryVolume)
{
  struct Case {
    std::u16string Label;
    BOOLEAN Local;
  };
  const Case Cases[] = {
    {u"QK_EMR", TRUE}, {u"QK_EMR2", FALSE}, {u"qk_emr", FALSE}, {u"QK_EM", FALSE}, {u"", FALSE},
  };
  for (const Case &Each : Cases) {
    mVolume->Label() = Each.Label;
    Zr::FileHandle Root(OpenRootDirectory(mVolume->Handle()));
    EXPECT_EQ(IsLocalRecoveryVolume(Root.Get()), Each.Local) << Zr::Host::Utf8(Each.Label);
  }
  EXPECT_FALSE(IsLocalRecoveryVolume(nullptr));
}

TEST_F(FilesTest, LabelQueryFailuresMeanNotLocal)
{
  Zr::FileHandle Root(OpenRootDirectory(mVolume->Handle()));
  Fw().Fail({"File.GetInfo", EFI_DEVICE_ERROR, 1, 1});  // the second GetInfo fails
  EXPECT_FALSE(IsLocalRecoveryVolume(Root.Get()));
  Fw().FailAllocation(1);
  EXPECT_FALSE(IsLocalRecoveryVolume(Root.Get()));
  EXPECT_TRUE(IsLocalRecoveryVolume(Root.Get()));
}

TEST_F(FilesTest, WriteCreatesOrOverwritesFromTheStart)
{
  Zr::FileHandle Root(OpenRootDirectory(mVolume->Handle()));
  mVolume->PutFile(u"\\Backup.bin", std::string_view("ABCDEFGH"));
  EXPECT_EQ(WriteFileToVolume(Root.Get(), u"\\Backup.bin"_c16, "xyz", 3), EFI_SUCCESS);
  EXPECT_EQ(mVolume->File(u"\\Backup.bin"), (std::vector<UINT8>{'x', 'y', 'z', 'D', 'E', 'F', 'G', 'H'}))
    << "a longer file keeps its tail";

  EXPECT_EQ(WriteFileToVolume(Root.Get(), u"\\New.bin"_c16, "new", 3), EFI_SUCCESS);
  EXPECT_EQ(mVolume->File(u"\\New.bin"), (std::vector<UINT8>{'n', 'e', 'w'}));

  EXPECT_EQ(WriteFileToVolume(Root.Get(), u"\\New.bin"_c16, "new", 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteFileToVolume(Root.Get(), nullptr, "new", 3), EFI_INVALID_PARAMETER);
}

TEST_F(FilesTest, WriteStopsAtTheFirstFailure)
{
  Zr::FileHandle Root(OpenRootDirectory(mVolume->Handle()));
  struct Case {
    const char *Service;
    EFI_STATUS Injected;
    EFI_STATUS Result;
  };
  const Case Cases[] = {
    {"File.Open", EFI_WRITE_PROTECTED, EFI_DEVICE_ERROR},  // no handle: device error
    {"File.SetPosition", EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
    {"File.Write", EFI_VOLUME_FULL, EFI_VOLUME_FULL},
    {"File.Flush", EFI_WRITE_PROTECTED, EFI_WRITE_PROTECTED},
  };
  for (const Case &Each : Cases) {
    Fw().ClearFailures();
    Fw().Fail({Each.Service, Each.Injected});
    EXPECT_EQ(WriteFileToVolume(Root.Get(), u"\\Out.bin"_c16, "data", 4), Each.Result) << Each.Service;
  }
  Fw().ClearFailures();
  EXPECT_EQ(Fw().Files().OpenFiles(), 1u) << "only the root is still open";
}

}  // namespace
