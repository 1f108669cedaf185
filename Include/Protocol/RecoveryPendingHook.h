/** @file
  A platform hook run when a recovery is pending in this boot. Members take
  no arguments.
**/

#ifndef ZR_PROTOCOL_RECOVERY_PENDING_HOOK_H_
#define ZR_PROTOCOL_RECOVERY_PENDING_HOOK_H_

#include <Uefi.h>

#define ZR_RECOVERY_PENDING_HOOK_PROTOCOL_GUID                                                                         \
  {                                                                                                                    \
    0x1A3F7613, 0x2B6F, 0x40DF,                                                                                        \
    {                                                                                                                  \
      0xAE, 0xAE, 0x05, 0xFC, 0x55, 0x2A, 0x73, 0x72                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_ON_RECOVERY_PENDING)(VOID);

typedef struct {
  ZR_ON_RECOVERY_PENDING OnRecoveryPending;  ///< slot 0
} ZR_RECOVERY_PENDING_HOOK_PROTOCOL;

extern EFI_GUID gZrRecoveryPendingHookProtocolGuid;

#endif
