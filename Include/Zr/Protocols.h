/** @file
  Finding a protocol by GUID.
**/

#ifndef ZR_PROTOCOLS_H_
#define ZR_PROTOCOLS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace Zr {

/// The first installed instance of the protocol Guid, or NULL: a missing
/// protocol means a missing feature.
template <typename T>
T *Locate(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface)) ? nullptr : static_cast<T *>(Interface);
}

}  // namespace Zr

#endif
