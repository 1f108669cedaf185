/** @file
  The platform's answer whether an event class is logged at all.
**/

#ifndef ZR_PROTOCOL_EVENT_LOG_QUERY_H_
#define ZR_PROTOCOL_EVENT_LOG_QUERY_H_

#include <Uefi.h>

#define ZR_EVENT_LOG_QUERY_PROTOCOL_GUID                                                                               \
  {                                                                                                                    \
    0x472A3068, 0x0D3B, 0x41ED,                                                                                        \
    {                                                                                                                  \
      0xAB, 0x39, 0x9E, 0x7A, 0x25, 0xE5, 0x33, 0x27                                                                   \
    }                                                                                                                  \
  }

/// The event class of SMM security events.
#define ZR_EVENT_LOG_CLASS_SMM_SECURITY 2

typedef BOOLEAN(EFIAPI *ZR_QUERY_EVENT_LOGGING)(UINTN EventClass, UINTN Reserved1, UINTN Reserved2);

typedef struct {
  ZR_QUERY_EVENT_LOGGING QueryEventLogging;
} ZR_EVENT_LOG_QUERY_PROTOCOL;

extern EFI_GUID gZrEventLogQueryProtocolGuid;

#endif
