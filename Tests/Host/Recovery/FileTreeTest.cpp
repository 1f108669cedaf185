/** @file
  The directory walks between manifests and onto the embedded device:
  creating parents, deleting around the protected folder, and a copy that
  goes on past a failed entry but reports it.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <Zr/Scopes.h>

#include "RecoveryPaths.h"
#include "ReimageAgent.h"

namespace {

using namespace Recovery;

class FileTreeTest : public Zr::Host::FirmwareTest {
protected:
  Zr::Host::FakeVolume &Volume(std::u16string Label) { return Fw().Files().AddVolume(std::move(Label)); }
};

TEST_F(FileTreeTest, DeleteKeepsTheProtectedFolderAndItsParents)
{
  Zr::Host::FakeVolume &Device = Volume(u"ZR_EMR");
  Device.PutFile(u"\\EFI\\ZR\\DEVFW\\pd.bin", std::string_view("fw"));
  Device.PutFile(u"\\EFI\\ZR\\DEVFWX\\old.bin", std::string_view("x"));
  Device.PutFile(u"\\EFI\\BOOT\\bootx64.efi", std::string_view("agent"));
  Device.PutFile(u"\\recovery.mft", std::string_view("m"));
  {
    Zr::FileHandle Root(OpenRootDirectory(Device.Handle()));
    ASSERT_TRUE(Root);
    EXPECT_EQ(DeleteTree(Root.Get(), nullptr, kProtectedPaths, 1), EFI_SUCCESS);
  }
  EXPECT_TRUE(Device.Exists(u"\\EFI\\ZR\\DEVFW\\pd.bin"));
  EXPECT_FALSE(Device.Exists(u"\\EFI\\ZR\\DEVFWX"));
  EXPECT_FALSE(Device.Exists(u"\\EFI\\BOOT"));
  EXPECT_FALSE(Device.Exists(u"\\recovery.mft"));
  EXPECT_EQ(Device.OpenFiles(), 0u);
}

TEST_F(FileTreeTest, CopyGoesOnPastAFailedFileAndReturnsTheFailure)
{
  Zr::Host::FakeVolume &From = Volume(u"os_boot");
  Zr::Host::FakeVolume &To = Volume(u"ZR_EMR");
  From.PutFile(u"\\a.bin", std::string_view("a"));
  From.PutFile(u"\\b.bin", std::string_view("b"));
  From.PutFile(u"\\efi\\boot\\bootx64.efi", std::string_view("agent"));
  Fw().Fail({"File.Write", EFI_VOLUME_FULL, 0, Zr::Host::kForever, "\\a.bin"});
  EFI_STATUS Status;
  {
    Zr::FileHandle Source(OpenRootDirectory(From.Handle()));
    Zr::FileHandle Destination(OpenRootDirectory(To.Handle()));
    Status = CopyTree(Source.Get(), Destination.Get());
  }
  EXPECT_TRUE(EFI_ERROR(Status));
  EXPECT_TRUE(To.Exists(u"\\b.bin"));
  EXPECT_EQ(To.File(u"\\efi\\boot\\bootx64.efi"), From.File(u"\\efi\\boot\\bootx64.efi"));
  EXPECT_EQ(From.OpenFiles() + To.OpenFiles(), 0u);
}

TEST_F(FileTreeTest, CreatesEveryParentButNotTheFile)
{
  Zr::Host::FakeVolume &Disk = Volume(u"os_boot");
  Disk.PutFile(u"\\efi\\keep.txt", std::string_view("k"));
  {
    Zr::FileHandle Root(OpenRootDirectory(Disk.Handle()));
    EXPECT_EQ(CreateDirectories(u"/efi/boot/x64/bootx64.efi"_c16, Root.Get()), EFI_SUCCESS);
    std::u16string Long(kMaxPathComponent + 1, u'd');
    EXPECT_EQ(CreateDirectories(Wide((Long + u"/f").c_str()), Root.Get()), EFI_INVALID_PARAMETER);
  }
  EXPECT_TRUE(Disk.Exists(u"\\efi\\boot\\x64"));
  EXPECT_FALSE(Disk.Exists(u"\\efi\\boot\\x64\\bootx64.efi"));
  EXPECT_TRUE(Disk.Exists(u"\\efi\\keep.txt"));
}

TEST_F(FileTreeTest, EveryAllocationOfACopyAndADeleteRefusedInTurn)
{
  Zr::Host::FakeVolume &From = Volume(u"os_boot");
  Zr::Host::FakeVolume &To = Volume(u"ZR_EMR");
  const std::u16string Files[] = {u"\\a.bin", u"\\EFI\\BOOT\\bootx64.efi", u"\\EFI\\ZR\\DEVFW\\pd.bin"};
  for (const std::u16string &Name : Files) {
    From.PutFile(Name, std::string_view("data"));
  }
  const Zr::Host::AllocationFlow Flows[] = {
    {"copy of a tree",
     [&] {
       Zr::FileHandle Source(OpenRootDirectory(From.Handle()));
       Zr::FileHandle Destination(OpenRootDirectory(To.Handle()));
       return (Source && Destination) ? CopyTree(Source.Get(), Destination.Get()) : EFI_NOT_FOUND;
     },
     // A copy reported whole is whole.
     [&](EFI_STATUS Status, BOOLEAN Refused) {
       EXPECT_TRUE(Refused || (Status == EFI_SUCCESS));
       for (const std::u16string &Name : Files) {
         EXPECT_TRUE(EFI_ERROR(Status) || (To.File(Name) == From.File(Name))) << Zr::Host::Utf8(Name);
       }
     }},
    {"delete around the protected folder",
     [&] {
       Zr::FileHandle Root(OpenRootDirectory(From.Handle()));
       return Root ? DeleteTree(Root.Get(), nullptr, kProtectedPaths, 1) : EFI_NOT_FOUND;
     },
     // The protected file stays whatever happens; an entry the walk could
     // not take stays too, and then the delete is not reported whole.
     [&](EFI_STATUS Status, BOOLEAN Refused) {
       EXPECT_TRUE(From.Exists(u"\\EFI\\ZR\\DEVFW\\pd.bin"));
       EXPECT_TRUE(Refused || (Status == EFI_SUCCESS));
       EXPECT_TRUE(EFI_ERROR(Status) || (!From.Exists(u"\\a.bin") && !From.Exists(u"\\EFI\\BOOT")));
     }},
  };
  for (const auto &Flow : Flows) {
    EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u) << Flow.Name;
  }
}

}  // namespace
