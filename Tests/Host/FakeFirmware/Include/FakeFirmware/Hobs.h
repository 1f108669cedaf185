/** @file
  GUID HOBs that a test puts in place of PEI's.
**/

#ifndef ZR_FAKE_FIRMWARE_HOBS_H_
#define ZR_FAKE_FIRMWARE_HOBS_H_

#include <vector>

extern "C" {
#include <Uefi.h>
}

namespace Zr::Host {

/// Adds a GUID HOB with Data behind its header, for GetFirstGuidHob.
VOID AddGuidHob(const EFI_GUID &Guid, const std::vector<UINT8> &Data);

}  // namespace Zr::Host

#endif
