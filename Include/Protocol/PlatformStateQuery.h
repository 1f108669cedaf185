/** @file
  Tells the setting providers whether the platform is in the state that
  keeps factory-sensitive options writable.
**/

#ifndef ZR_PROTOCOL_PLATFORM_STATE_QUERY_H_
#define ZR_PROTOCOL_PLATFORM_STATE_QUERY_H_

#include <Uefi.h>

#define ZR_PLATFORM_STATE_QUERY_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0xC5C077D6, 0xFF65, 0x4FD5,                                                                                        \
    {                                                                                                                  \
      0xA6, 0xF1, 0x30, 0x8E, 0xE3, 0x80, 0x74, 0xD3                                                                   \
    }                                                                                                                  \
  }

typedef struct {
  BOOLEAN(EFIAPI *QueryPlatformState)(VOID);
} ZR_PLATFORM_STATE_QUERY_PROTOCOL;

extern EFI_GUID gZrPlatformStateQueryProtocolGuid;

#endif
