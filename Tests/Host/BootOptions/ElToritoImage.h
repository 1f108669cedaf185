/** @file
  An El Torito image made by xorriso for the tests of the legacy handler.
**/

#ifndef ZR_TEST_BOOT_OPTIONS_EL_TORITO_IMAGE_H_
#define ZR_TEST_BOOT_OPTIONS_EL_TORITO_IMAGE_H_

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace BootTest {

/// Builds an ISO 9660 image with a no-emulation boot entry (Bootable) or
/// without any boot record, and returns its bytes; empty when xorriso failed.
inline std::vector<uint8_t> MakeIsoImage(bool Bootable)
{
  namespace fs = std::filesystem;
  fs::path Dir = fs::temp_directory_path() / ("zr-eltorito-" + std::to_string(::getpid()) + (Bootable ? "-b" : "-p"));
  fs::create_directories(Dir / "root");
  std::ofstream(Dir / "root" / "boot.img", std::ios::binary) << std::string(2048, '\xEB');
  std::ofstream(Dir / "root" / "readme.txt") << "plain data\n";
  std::string Command = "xorriso -as mkisofs -quiet -o '" + (Dir / "image.iso").string() + "' ";
  if (Bootable) {
    Command += "-b boot.img -no-emul-boot -boot-load-size 4 ";
  }
  Command += "'" + (Dir / "root").string() + "' >/dev/null 2>&1";
  std::vector<uint8_t> Image;
  if (std::system(Command.c_str()) == 0) {
    std::ifstream In(Dir / "image.iso", std::ios::binary);
    Image.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  fs::remove_all(Dir);
  return Image;
}

}  // namespace BootTest

#endif
