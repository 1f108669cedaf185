/** @file
  The "Wake on USB" provider's data and its one rule.
**/

#ifndef WAKE_ON_USB_SETTING_H_
#define WAKE_ON_USB_SETTING_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/SettingProviderLib.h>
#include <Protocol/SettingHandler.h>
}

namespace WakeOnUsb {

extern constinit ZR_VARIABLE_RECORD Record;
extern constinit ZR_SETTING_DESCRIPTOR Descriptor;
extern constinit ZR_SETTING_VALUE_LIST Values;
extern const ZR_SETTING_PROVIDER Provider;

/// The setting is offered when the variable says so (byte 1) and the USB ports are not all disabled.
BOOLEAN IsOffered(Zr::ByteView Variable, BOOLEAN AllUsbPortsDisabled);

}  // namespace WakeOnUsb

#endif
