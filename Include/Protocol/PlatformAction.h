/** @file
  The platform's actions after deferred POST errors and before a recovery
  is cancelled. Members take no arguments.
**/

#ifndef ZR_PROTOCOL_PLATFORM_ACTION_H_
#define ZR_PROTOCOL_PLATFORM_ACTION_H_

#include <Uefi.h>

#define ZR_PLATFORM_ACTION_PROTOCOL_GUID                                                                               \
  {                                                                                                                    \
    0xA930F125, 0xC24E, 0x4E80,                                                                                        \
    {                                                                                                                  \
      0xAB, 0x2A, 0x10, 0x9C, 0x7F, 0x9C, 0x19, 0x53                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_PLATFORM_ACTION)(VOID);

typedef struct {
  ZR_PLATFORM_ACTION RunPostErrorAction;       ///< slot 0
  ZR_PLATFORM_ACTION Reserved1;                ///< slot 1
  ZR_PLATFORM_ACTION Reserved2;                ///< slot 2
  ZR_PLATFORM_ACTION Reserved3;                ///< slot 3
  ZR_PLATFORM_ACTION Reserved4;                ///< slot 4
  ZR_PLATFORM_ACTION RunRecoveryCancelAction;  ///< slot 5: a failure stops the cancellation
} ZR_PLATFORM_ACTION_PROTOCOL;

extern EFI_GUID gZrPlatformActionProtocolGuid;

#endif
