/** @file
  The platform's fallback recovery path (factory mode, and after a failed
  run). Members take no This.
**/

#ifndef ZR_PROTOCOL_FALLBACK_RECOVERY_H_
#define ZR_PROTOCOL_FALLBACK_RECOVERY_H_

#include <Uefi.h>

#define ZR_FALLBACK_RECOVERY_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x1C415059, 0xB666, 0x4A24,                                                                                        \
    {                                                                                                                  \
      0xA3, 0xB2, 0xA9, 0x0E, 0x09, 0xEA, 0x3A, 0x66                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_START_FALLBACK_RECOVERY)(UINT32 Type, UINT8 *RequestRecord);

typedef struct {
  ZR_START_FALLBACK_RECOVERY StartFallbackRecovery;  ///< slot 0
} ZR_FALLBACK_RECOVERY_PROTOCOL;

extern EFI_GUID gZrFallbackRecoveryProtocolGuid;

#endif
