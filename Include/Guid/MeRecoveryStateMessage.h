/** @file
  The ME recovery-state message to the SMM handler that keeps the state of
  an ME update across resets.
**/

#ifndef ZR_GUID_ME_RECOVERY_STATE_MESSAGE_H_
#define ZR_GUID_ME_RECOVERY_STATE_MESSAGE_H_

#include <Uefi.h>

#define ZR_ME_RECOVERY_STATE_SMM_GUID                                                                                  \
  {                                                                                                                    \
    0x6C8A8DE7, 0x2E97, 0x4F03,                                                                                        \
    {                                                                                                                  \
      0xB3, 0x29, 0xB2, 0x06, 0x53, 0xB1, 0xDC, 0x26                                                                   \
    }                                                                                                                  \
  }

#define ZR_ME_RECOVERY_GET_STATE        1
#define ZR_ME_RECOVERY_SET_STATE        2
#define ZR_ME_RECOVERY_QUERY_RESET      3
#define ZR_ME_RECOVERY_GET_SECOND_STATE 4

#pragma pack(push, 1)
typedef struct {
  UINT8 Command;
  UINT8 NewState;     ///< command 2
  UINT8 State;        ///< answer of commands 1 and 4
  UINT8 Argument;     ///< command 3
  UINT8 ResetNeeded;  ///< answer of command 3
  UINT8 Reserved[3];
  EFI_STATUS Status;  ///< preset EFI_NOT_STARTED; the handler's result
} ZR_ME_RECOVERY_STATE_MESSAGE;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_ME_RECOVERY_STATE_MESSAGE) == 16, "ME recovery state message");

extern EFI_GUID gZrMeRecoveryStateSmmGuid;

#endif
