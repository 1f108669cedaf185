/** @file
  Which board features exist, for setup before it builds its forms. The
  call fills bytes 0..29 of a caller's record of at least 31 bytes and
  leaves the board's unused bytes (12..14, 16, 28, 30 on) as they were.
**/

#ifndef ZR_PROTOCOL_PLATFORM_SUPPORT_H_
#define ZR_PROTOCOL_PLATFORM_SUPPORT_H_

#include <Uefi.h>

#define ZR_PLATFORM_SUPPORT_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xA1B8CF93, 0xF8C0, 0x440F,                                                                                        \
    {                                                                                                                  \
      0xAF, 0x50, 0x52, 0xEC, 0x4C, 0xF2, 0xA4, 0x2E                                                                   \
    }                                                                                                                  \
  }

#define ZR_PLATFORM_SUPPORT_RECORD_MIN_SIZE 31

typedef EFI_STATUS(EFIAPI *ZR_GET_PLATFORM_SUPPORT)(UINT8 *Record);

typedef struct {
  ZR_GET_PLATFORM_SUPPORT GetPlatformSupport;
} ZR_PLATFORM_SUPPORT_PROTOCOL;

extern EFI_GUID gZrPlatformSupportProtocolGuid;

#endif
