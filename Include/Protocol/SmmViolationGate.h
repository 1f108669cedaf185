/** @file
  The platform's switch of the SMM violation logging: when it answers TRUE,
  the SMM CPU driver records a violation and leaves SMM instead of stopping.
**/

#ifndef ZR_PROTOCOL_SMM_VIOLATION_GATE_H_
#define ZR_PROTOCOL_SMM_VIOLATION_GATE_H_

#include <Uefi.h>

#define ZR_SMM_VIOLATION_GATE_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0xB70952D5, 0x479A, 0xB35F,                                                                                        \
    {                                                                                                                  \
      0xC8, 0x73, 0x42, 0x98, 0x5E, 0x15, 0x69, 0x6B                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_GET_VIOLATION_LOGGING_ENABLED)(BOOLEAN *Enabled);

/// Only member 12 is ours to call; the members before it serve other platform code.
#define ZR_SMM_VIOLATION_GATE_OTHER_MEMBERS 12

typedef struct {
  VOID *OtherMembers[ZR_SMM_VIOLATION_GATE_OTHER_MEMBERS];
  ZR_GET_VIOLATION_LOGGING_ENABLED GetViolationLoggingEnabled;
} ZR_SMM_VIOLATION_GATE_PROTOCOL;

STATIC_ASSERT(OFFSET_OF(ZR_SMM_VIOLATION_GATE_PROTOCOL, GetViolationLoggingEnabled) == 12 * sizeof(VOID *),
              "member 12");

extern EFI_GUID gZrSmmViolationGateProtocolGuid;

#endif
