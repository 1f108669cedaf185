/** @file
  The platform's embedded recovery device. Members take no This.
**/

#ifndef ZR_PROTOCOL_EMBEDDED_RECOVERY_DEVICE_H_
#define ZR_PROTOCOL_EMBEDDED_RECOVERY_DEVICE_H_

#include <Uefi.h>

#define ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL_GUID                                                                      \
  {                                                                                                                    \
    0x2D460A58, 0x0923, 0x4989,                                                                                        \
    {                                                                                                                  \
      0xA1, 0x31, 0x22, 0xBC, 0xD9, 0xDC, 0x21, 0x1A                                                                   \
    }                                                                                                                  \
  }

/// Location bytes: 1 the PCI device, 2 the PCI function.
#define ZR_EMBEDDED_LOCATION_SIZE     7
#define ZR_EMBEDDED_LOCATION_DEVICE   1
#define ZR_EMBEDDED_LOCATION_FUNCTION 2

typedef BOOLEAN(EFIAPI *ZR_IS_EMBEDDED_UPDATE_ALLOWED)(VOID);
typedef EFI_STATUS(EFIAPI *ZR_EMBEDDED_RESERVED)(VOID);
typedef EFI_STATUS(EFIAPI *ZR_GET_EMBEDDED_DEVICE_LOCATION)(UINT8 Location[ZR_EMBEDDED_LOCATION_SIZE]);
typedef EFI_STATUS(EFIAPI *ZR_PREPARE_EMBEDDED_DEVICE)(VOID);

typedef struct {
  ZR_IS_EMBEDDED_UPDATE_ALLOWED IsEmbeddedUpdateAllowed;      ///< slot 0
  ZR_EMBEDDED_RESERVED Reserved1;                             ///< slot 1
  ZR_EMBEDDED_RESERVED Reserved2;                             ///< slot 2
  ZR_EMBEDDED_RESERVED Reserved3;                             ///< slot 3
  ZR_GET_EMBEDDED_DEVICE_LOCATION GetEmbeddedDeviceLocation;  ///< slot 4
  ZR_PREPARE_EMBEDDED_DEVICE PrepareEmbeddedDevice;           ///< slot 5
} ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL;

extern EFI_GUID gZrEmbeddedRecoveryDeviceProtocolGuid;

#endif
