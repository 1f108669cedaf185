/** @file
  Notification of a platform event.
**/

#ifndef ZR_PROTOCOL_PLATFORM_EVENT_H_
#define ZR_PROTOCOL_PLATFORM_EVENT_H_

#include <Uefi.h>

#define ZR_PLATFORM_EVENT_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0xE9194373, 0xD7B2, 0x436F,                                                                                        \
    {                                                                                                                  \
      0xB8, 0x94, 0xCD, 0xAF, 0xF5, 0xF0, 0x1E, 0x7E                                                                   \
    }                                                                                                                  \
  }

/// The boot after a battery safety-mode power cycle.
#define ZR_PLATFORM_EVENT_G3_RESET_DONE 6

typedef VOID(EFIAPI *ZR_NOTIFY_PLATFORM_EVENT)(UINT8 Event);

typedef struct {
  ZR_NOTIFY_PLATFORM_EVENT NotifyPlatformEvent;
} ZR_PLATFORM_EVENT_PROTOCOL;

extern EFI_GUID gZrPlatformEventProtocolGuid;

#endif
