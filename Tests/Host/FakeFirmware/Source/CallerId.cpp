/** @file
  The caller id of a test that is no module of its own. A test target made
  for a module gets the module's FILE_GUID and BASE_NAME from its INF.
**/

extern "C" {
#include <Uefi.h>
}

extern "C" {
__attribute__((weak))
GUID gEfiCallerIdGuid = {0x5A524854, 0x4F53, 0x5445, {0x53, 0x54, 0x4D, 0x4F, 0x44, 0x55, 0x4C, 0x45}};
__attribute__((weak)) CHAR8 *gEfiCallerBaseName = const_cast<CHAR8 *>("HostTest");
}
