/** @file
  The platform's SMM mailbox to the embedded controller, shared with the
  platform's other EC users. Every member may be NULL.
**/

#ifndef ZR_PROTOCOL_EC_ACCESS_H_
#define ZR_PROTOCOL_EC_ACCESS_H_

#include <Uefi.h>

#define ZR_EC_ACCESS_PROTOCOL_GUID                                                                                     \
  {                                                                                                                    \
    0x803C6A67, 0x4AF4, 0x43DF,                                                                                        \
    {                                                                                                                  \
      0x9E, 0x0D, 0x17, 0xF1, 0x7A, 0xF0, 0xDD, 0x59                                                                   \
    }                                                                                                                  \
  }

typedef struct {
  VOID(EFIAPI *PrepareForSleep)(UINT8 *Scratch);  ///< once per sleep entry
  EFI_STATUS(EFIAPI *ReadEcMailbox)(UINT8 Index, UINT8 *Value);
  EFI_STATUS(EFIAPI *WriteEcMailbox)(UINT8 Index, UINT8 Value);
  BOOLEAN(EFIAPI *IsMailboxOwned)(VOID);  ///< TRUE when already acquired
  VOID(EFIAPI *MailboxAcquired)(VOID);
  VOID(EFIAPI *MailboxReleased)(VOID);
} ZR_EC_ACCESS_PROTOCOL;

extern EFI_GUID gZrEcAccessProtocolGuid;

#endif
