/** @file
  The platform's USB port control: port numbers of USB devices, port status
  and enable words, and a filter that decides which devices may be used.

  Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_USB_PORT_CONTROL_H_
#define ZR_PROTOCOL_USB_PORT_CONTROL_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>
#include <Protocol/UsbIo.h>

#define ZR_USB_PORT_CONTROL_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x5B4CB5FD, 0x42F4, 0x27A0,                                                                                        \
    {                                                                                                                  \
      0xCC, 0xEB, 0xD9, 0xA2, 0x8E, 0x6B, 0x91, 0xFC                                                                   \
    }                                                                                                                  \
  }

/// UsbPortConfigWord: bit 0 present (in a status), bit 1 enabled, bit 2 written
/// by the port options, bit j + 2 port j of a group enabled; 0 disables.
typedef UINT16 ZR_USB_PORT_CONFIG_WORD;

/// Port numbers and groups.
#define ZR_USB_PORT_GROUP_ALL     0
#define ZR_USB_PORT_GROUP_DOCKING 7
#define ZR_USB_PORT_REAR_OPTION   18
#define ZR_USB_PORT_WWAN_SLOT     24
#define ZR_USB_PORT_BLUETOOTH     25

typedef struct ZR_USB_PORT_CONTROL_PROTOCOL ZR_USB_PORT_CONTROL_PROTOCOL;

/// TRUE when the device behind Path with interface Interface may be used.
typedef BOOLEAN(EFIAPI *ZR_USB_DEVICE_FILTER_CALLBACK)(ZR_USB_PORT_CONTROL_PROTOCOL *Control, VOID *Reserved,
                                                       EFI_USB_INTERFACE_DESCRIPTOR *Interface,
                                                       EFI_DEVICE_PATH_PROTOCOL *Path);

typedef EFI_STATUS(EFIAPI *ZR_USB_REGISTER_DEVICE_FILTER)(ZR_USB_DEVICE_FILTER_CALLBACK Filter);
/// Flagged and Allowed may be NULL.
typedef EFI_STATUS(EFIAPI *ZR_USB_GET_PORT_FROM_DEVICE_PATH)(EFI_DEVICE_PATH_PROTOCOL *Path, UINT8 *Port,
                                                             UINT8 *Flagged, UINT8 *Allowed);
typedef ZR_USB_PORT_CONFIG_WORD(EFIAPI *ZR_USB_GET_PORT_STATUS)(UINT8 PortOrGroup);
typedef EFI_STATUS(EFIAPI *ZR_USB_SET_PORT_CONFIG)(ZR_USB_PORT_CONFIG_WORD Word, UINT8 PortOrGroup);

struct ZR_USB_PORT_CONTROL_PROTOCOL {
  ZR_USB_REGISTER_DEVICE_FILTER RegisterDeviceFilter;
  ZR_USB_GET_PORT_FROM_DEVICE_PATH GetPortFromDevicePath;
  ZR_USB_GET_PORT_STATUS GetPortStatus;
  ZR_USB_SET_PORT_CONFIG SetPortConfig;
};

extern EFI_GUID gZrUsbPortControlProtocolGuid;

#endif
