/** @file
  The second platform hook run when a recovery is pending, after the first;
  it has the first one's shape.
**/

#ifndef ZR_PROTOCOL_RECOVERY_PENDING_HOOK2_H_
#define ZR_PROTOCOL_RECOVERY_PENDING_HOOK2_H_

#include <Protocol/RecoveryPendingHook.h>

#define ZR_RECOVERY_PENDING_HOOK2_PROTOCOL_GUID                                                                        \
  {                                                                                                                    \
    0xCB89F0A3, 0xDB6C, 0x4923,                                                                                        \
    {                                                                                                                  \
      0xB9, 0x40, 0x8A, 0xA1, 0x9D, 0x7B, 0x97, 0x1C                                                                   \
    }                                                                                                                  \
  }

typedef ZR_RECOVERY_PENDING_HOOK_PROTOCOL ZR_RECOVERY_PENDING_HOOK2_PROTOCOL;

extern EFI_GUID gZrRecoveryPendingHook2ProtocolGuid;

#endif
