/** @file
  The SMM services table that the SMM drivers' entry glue calls, for host
  tests: its protocol database and pool are the fake firmware's, and the
  protocol notifications are kept so that a test can fire them.
**/

#ifndef ZR_SETTINGS_SMM_SMM_SERVICES_H_
#define ZR_SETTINGS_SMM_SMM_SERVICES_H_

extern "C" {
#include <Library/SmmServicesTableLib.h>
}

namespace Zr::Host {

/// Calls each notification registered for Protocol, in order of registration; the first error, else EFI_SUCCESS.
EFI_STATUS NotifySmmProtocol(EFI_GUID *Protocol);

}  // namespace Zr::Host

#endif
