/** @file
  Image files that GetFileBufferByFilePath finds, by device-path bytes.
**/

#ifndef ZR_TEST_BOOT_SERVICE_DOUBLES_H_
#define ZR_TEST_BOOT_SERVICE_DOUBLES_H_

#include <cstdint>
#include <map>
#include <vector>

namespace BootTest {

std::map<std::vector<uint8_t>, std::vector<uint8_t>> &ImageFiles();

}  // namespace BootTest

#endif
