/** @file
  The fields of the platform boot manager's interface that device updaters
  use: the boot device path, its connect list, the firmware-update flag and
  the console connection.
**/

#ifndef ZR_PROTOCOL_PLATFORM_BDS_H_
#define ZR_PROTOCOL_PLATFORM_BDS_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>

#define ZR_PLATFORM_BDS_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0x1B1872A5, 0x8765, 0x4AFA,                                                                                        \
    {                                                                                                                  \
      0xAD, 0xCB, 0x8C, 0x9E, 0x64, 0x8A, 0x2A, 0x12                                                                   \
    }                                                                                                                  \
  }

/// One entry of the connect list; the list ends with a NULL path.
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL *DevicePath;
  UINT64 Reserved;
} ZR_BDS_CONNECT_ENTRY;

STATIC_ASSERT(sizeof(ZR_BDS_CONNECT_ENTRY) == 16, "connect list entry");

typedef VOID(EFIAPI *ZR_SET_FIRMWARE_UPDATE_ACTIVE)(BOOLEAN Active);

/// Connects the console devices; the graphics driver wraps it.
typedef EFI_STATUS(EFIAPI *ZR_BDS_CONNECT_CONSOLES)(VOID);

typedef struct {
  UINT8 Reserved0[0x58];
  ZR_BDS_CONNECT_ENTRY *ConnectList;         ///< 0x58
  EFI_DEVICE_PATH_PROTOCOL *BootDevicePath;  ///< 0x60
  UINT8 Reserved1[0x138 - 0x68];
  ZR_SET_FIRMWARE_UPDATE_ACTIVE SetFirmwareUpdateActive;  ///< 0x138
  UINT8 Reserved2[0x148 - 0x140];
  ZR_BDS_CONNECT_CONSOLES ConnectConsoles;  ///< 0x148
} ZR_PLATFORM_BDS_PROTOCOL;

STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_BDS_PROTOCOL, ConnectList) == 0x58, "connect list at 0x58");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_BDS_PROTOCOL, BootDevicePath) == 0x60, "boot path at 0x60");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_BDS_PROTOCOL, SetFirmwareUpdateActive) == 0x138, "update flag at 0x138");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_BDS_PROTOCOL, ConnectConsoles) == 0x148, "console connection at 0x148");

extern EFI_GUID gZrPlatformBdsProtocolGuid;

#endif
