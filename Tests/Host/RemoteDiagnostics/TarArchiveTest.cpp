/** @file
  The board's TAR reader against archives that GNU tar makes here, in its
  gnu, ustar and pax formats, and against damaged ones.
**/

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TarArchive.h"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

/// An archive made by the host's GNU tar from Files in that order.
std::vector<UINT8> MakeArchive(const Files &Content, const char *Format)
{
  fs::path Dir = fs::temp_directory_path() / ("zr-tar-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  std::string List;
  for (const auto &[Name, Data] : Content) {
    fs::create_directories((Dir / Name).parent_path());
    std::ofstream(Dir / Name, std::ios::binary) << Data;
    List += " '" + Name + "'";
  }
  fs::path Out = Dir.string() + ".tar";
  std::string Command = "tar --format=" + std::string(Format) + " --no-recursion -cf '" + Out.string() + "' -C '" +
                        Dir.string() + "'" + List;
  EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
  std::ifstream In(Out, std::ios::binary);
  std::vector<UINT8> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  fs::remove_all(Dir);
  fs::remove(Out);
  return Bytes;
}

struct Collected {
  const std::vector<UINT8> *Archive;
  Files Members;
};

EFI_STATUS Collect(const Board::Tar::Member &File, VOID *Context)
{
  auto *Out = static_cast<Collected *>(Context);
  const char *Data = reinterpret_cast<const char *>(Out->Archive->data()) + File.DataOffset;
  std::string Name(File.Name, File.NameLength);
  if (File.PrefixLength != 0) {
    Name = std::string(File.Prefix, File.PrefixLength) + "/" + Name;
  }
  Out->Members.emplace_back(Name, std::string(Data, File.Size));
  return EFI_SUCCESS;
}

EFI_STATUS Read(const std::vector<UINT8> &Archive, Files *Members)
{
  Collected Out = {&Archive, {}};
  EFI_STATUS Status = Board::Tar::Walk(Zr::ByteView(Archive.data(), Archive.size()), Collect, &Out);
  *Members = Out.Members;
  return Status;
}

const std::string kLongName = "Logs/" + std::string(120, 'n') + "/deep.csv";

TEST(TarArchive, FilesOfEveryGnuTarFormatComeOutWhole)
{
  const Files Content = {
    {"SysDiags.efi", std::string(1500, 'E')}, {"a/b/c.txt", "c"}, {"empty.log", ""}, {kLongName, "long"}};
  for (const char *Format : {"gnu", "pax", "ustar"}) {
    Files Members;
    ASSERT_EQ(Read(MakeArchive(Content, Format), &Members), EFI_SUCCESS) << Format;
    EXPECT_EQ(Members, Content) << Format;
  }
}

TEST(TarArchive, DamagedArchivesAreRefused)
{
  const std::vector<UINT8> Good = MakeArchive({{"SysDiags.efi", std::string(700, 'E')}}, "gnu");
  Files Members;
  std::vector<UINT8> Flipped = Good;
  Flipped[10] ^= 1;  // the checksum no longer holds
  EXPECT_EQ(Read(Flipped, &Members), EFI_VOLUME_CORRUPTED);
  std::vector<UINT8> Cut(Good.begin(), Good.begin() + 1024);  // header and half the data
  EXPECT_EQ(Read(Cut, &Members), EFI_VOLUME_CORRUPTED);
  std::vector<UINT8> Text(2048, 'x');
  EXPECT_EQ(Read(Text, &Members), EFI_VOLUME_CORRUPTED);
  std::vector<UINT8> Zeros(1024, 0);
  EXPECT_EQ(Read(Zeros, &Members), EFI_VOLUME_CORRUPTED) << "no header at all";
  EXPECT_EQ(Read({}, &Members), EFI_VOLUME_CORRUPTED);
}

}  // namespace
