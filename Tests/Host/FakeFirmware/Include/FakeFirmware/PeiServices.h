/** @file
  PEI services for the host: a PPI database with callback notifications
  and PEI pool. PEI pool is never freed; a block stays allocated, so a
  sweep lists what a PEIM keeps as Kept.
**/

#ifndef ZR_FAKE_FIRMWARE_PEI_SERVICES_H_
#define ZR_FAKE_FIRMWARE_PEI_SERVICES_H_

extern "C" {
#include <PiPei.h>
}

namespace Zr::Host {

/// The interface of the PPI installed as Instance of Guid, or NULL.
VOID *InstalledPpi(const EFI_GUID &Guid, UINTN Instance = 0);

}  // namespace Zr::Host

#endif
