/** @file
  The xHCI side of the USB port configuration.
**/

#ifndef USB_PORT_DISABLE_H_
#define USB_PORT_DISABLE_H_

#include "UsbPortConfig.h"

namespace UsbConfig {

/// Computes the enables and writes the overrides; the copies stay for the caller to release.
EFI_STATUS ApplyUsbPortDisable(State &S, const PortLayout &Layout);

VOID PulseXhciRegister80E0();

}  // namespace UsbConfig

#endif
