/** @file
  The platform's power control; the system uses member 20, the request for
  a full power cycle (G3) at the next reset.
**/

#ifndef ZR_PROTOCOL_PLATFORM_POWER_H_
#define ZR_PROTOCOL_PLATFORM_POWER_H_

#include <Uefi.h>

#define ZR_PLATFORM_POWER_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0xE24E7BB2, 0x4CA5, 0x4B50,                                                                                        \
    {                                                                                                                  \
      0x9F, 0xBD, 0x49, 0x09, 0x0C, 0x8F, 0xA7, 0xC6                                                                   \
    }                                                                                                                  \
  }

typedef VOID(EFIAPI *ZR_REQUEST_G3_ON_RESET)(VOID);

typedef struct {
  VOID *Reserved[20];                       ///< slots 0-19
  ZR_REQUEST_G3_ON_RESET RequestG3OnReset;  ///< slot 20
} ZR_PLATFORM_POWER_PROTOCOL;

extern EFI_GUID gZrPlatformPowerProtocolGuid;

#endif
