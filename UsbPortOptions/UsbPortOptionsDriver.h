/** @file
  The thin layer of UsbPortOptions: the port service, the setup variables,
  the Advanced formset and the SMM message.
**/

#ifndef USB_PORT_OPTIONS_DRIVER_H_
#define USB_PORT_OPTIONS_DRIVER_H_

#include "UsbPortOptions.h"

extern "C" {
#include <Protocol/UsbPortControl.h>
}

namespace UsbPorts {

/// The port service, located at load.
extern ZR_USB_PORT_CONTROL_PROTOCOL *gPortControl;

/// The port counts of groups 1..6 from their PCDs.
VOID ReadPortCounts(UINT8 (&Counts)[kGroupCount]);

VOID UpdateUsbPortImplementation(UINT8 Implementation);
VOID ApplyUsbPortConfig(Zr::ByteView Config);

EFI_STATUS BuildUsbPortQuestions();
VOID EFIAPI RefreshUsbPortStrings(EFI_EVENT Event, VOID *Context);
VOID CopyUsbPortStringTable(VOID *Destination);

}  // namespace UsbPorts

#endif
