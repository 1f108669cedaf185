/** @file
  The few firmware services beyond the fake firmware that booting an option
  reaches: image files by device path, the DXE dispatcher and the HOBs. The
  tests give the files; the rest answers as a board with nothing to add.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "BootServiceDoubles.h"

#include <map>
#include <vector>

extern "C" {
#include <Library/DevicePathLib.h>
#include <Library/DxeServicesLib.h>
#include <Library/DxeServicesTableLib.h>
#include <Library/HobLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace BootTest {

std::map<std::vector<uint8_t>, std::vector<uint8_t>> &ImageFiles()
{
  static std::map<std::vector<uint8_t>, std::vector<uint8_t>> Files;
  return Files;
}

}  // namespace BootTest

namespace {

EFI_STATUS EFIAPI NothingToDispatch(VOID)
{
  return EFI_NOT_FOUND;
}

EFI_DXE_SERVICES gDxeServices = [] {
  EFI_DXE_SERVICES Services = {};
  Services.Dispatch = NothingToDispatch;
  return Services;
}();

}  // namespace

extern "C" {

EFI_DXE_SERVICES *gDS = &gDxeServices;

VOID *EFIAPI GetFileBufferByFilePath(BOOLEAN, CONST EFI_DEVICE_PATH_PROTOCOL *FilePath, UINTN *FileSize,
                                     UINT32 *AuthenticationStatus)
{
  *AuthenticationStatus = 0;
  const auto *Bytes = reinterpret_cast<const uint8_t *>(FilePath);
  std::vector<uint8_t> Key(Bytes, Bytes + GetDevicePathSize(FilePath));
  auto Found = BootTest::ImageFiles().find(Key);
  if (Found == BootTest::ImageFiles().end()) {
    *FileSize = 0;
    return nullptr;
  }
  *FileSize = Found->second.size();
  return AllocateCopyPool(Found->second.size(), Found->second.data());
}

EFI_BOOT_MODE EFIAPI GetBootModeHob(VOID)
{
  return BOOT_WITH_FULL_CONFIGURATION;
}

VOID *EFIAPI GetFirstGuidHob(CONST EFI_GUID *)
{
  return nullptr;
}

}  // extern "C"
