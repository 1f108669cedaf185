/** @file
  One instance per device that takes an embedded image from a capsule.
**/

#ifndef ZR_PROTOCOL_DEVICE_UPDATER_H_
#define ZR_PROTOCOL_DEVICE_UPDATER_H_

#include <Uefi.h>
#include <Guid/UpdateImageHeader.h>

#define ZR_DEVICE_UPDATER_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0x851F7232, 0x0693, 0x4654,                                                                                        \
    {                                                                                                                  \
      0xAA, 0x61, 0x95, 0x35, 0x74, 0xC1, 0x21, 0x84                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_DEVICE_APPLY_IMAGE)(ZR_UPDATE_IMAGE_HEADER *Image);

typedef struct {
  EFI_GUID DeviceGuid;
  ZR_DEVICE_APPLY_IMAGE ApplyImage;
} ZR_DEVICE_UPDATER_PROTOCOL;

extern EFI_GUID gZrDeviceUpdaterProtocolGuid;

#endif
