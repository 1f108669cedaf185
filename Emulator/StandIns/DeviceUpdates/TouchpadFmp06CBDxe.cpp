/** @file
  The touchpad vendor's 06CB FMP driver on the board.
**/

#include "VendorFmp.h"

const VendorFmp::Identity VendorFmp::gIdentity = {"touchpad06cb", u"TouchpadFmp06CBVersion"_c16,
                                                  &gZrClickPadImageGuid06CB, 0x14010000, 0x10};

extern "C" EFI_STATUS EFIAPI TouchpadFmp06CBDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  return VendorFmp::Start();
}
