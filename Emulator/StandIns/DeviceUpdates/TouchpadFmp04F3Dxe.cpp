/** @file
  The touchpad vendor's 04F3 FMP driver on the board.
**/

#include "VendorFmp.h"

const VendorFmp::Identity VendorFmp::gIdentity = {"touchpad04f3", u"TouchpadFmp04F3Version"_c16,
                                                  &gZrClickPadImageGuid04F3, 0x14010000, 0x10};

extern "C" EFI_STATUS EFIAPI TouchpadFmp04F3DxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  return VendorFmp::Start();
}
