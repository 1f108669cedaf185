/** @file
  The camera vendor's FMP driver on the board.
**/

#include "VendorFmp.h"

const VendorFmp::Identity VendorFmp::gIdentity = {"camera", u"CameraFmpVersion"_c16, &gZrCameraFmpImageGuid, 0x0100, 0};

extern "C" EFI_STATUS EFIAPI CameraFmpDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  return VendorFmp::Start();
}
