/** @file
  Shared inside the device-firmware library: GUID lookups and the variable
  reader.
**/

#ifndef DEV_FW_UPDATE_INTERNAL_H_
#define DEV_FW_UPDATE_INTERNAL_H_

#include <Zr/Pool.h>

#include "DeviceImageLayout.h"

extern "C" {
#include <Library/DevFwUpdateLib.h>
}

namespace DevFw {

/// GUID of system-firmware capsules; all zero when there is none.
EFI_GUID SystemFirmwareGuid();

/// The FirmwareUpdate variable, read whole; empty when it cannot be read.
struct FirmwareUpdateVariable {
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = 0;
  Zr::ByteView View() const { return Zr::ByteView(Data.Get(), Size); }
};
FirmwareUpdateVariable ReadFirmwareUpdateVariable();

/// The image's bytes as its header states them.
inline Zr::ByteView ImageView(CONST ZR_UPDATE_IMAGE_HEADER *Image)
{
  return Zr::ByteView(reinterpret_cast<CONST UINT8 *>(Image), Image->Capsule.CapsuleImageSize);
}

}  // namespace DevFw

#endif
