/** @file
  The device-path prefix of the embedded recovery device's storage: every
  device path of that storage begins with it. Members take no This.
**/

#ifndef ZR_PROTOCOL_EMBEDDED_DEVICE_PATH_H_
#define ZR_PROTOCOL_EMBEDDED_DEVICE_PATH_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>

#define ZR_EMBEDDED_DEVICE_PATH_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0x9956FD84, 0xFFC7, 0x4FC9,                                                                                        \
    {                                                                                                                  \
      0x84, 0x47, 0x64, 0xB7, 0x84, 0x7D, 0x59, 0xA6                                                                   \
    }                                                                                                                  \
  }

/// Prefix is owned by the service.
typedef EFI_STATUS(EFIAPI *ZR_GET_PREFIX_DEVICE_PATH)(EFI_DEVICE_PATH_PROTOCOL **Prefix);

typedef struct {
  ZR_GET_PREFIX_DEVICE_PATH GetPrefixDevicePath;  ///< slot 0
} ZR_EMBEDDED_DEVICE_PATH_PROTOCOL;

extern EFI_GUID gZrEmbeddedDevicePathProtocolGuid;

#endif
