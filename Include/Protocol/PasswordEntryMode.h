/** @file
  The platform's enhanced authentication mode. Only slot 8 is called by
  the system; members take no This pointer.
**/

#ifndef ZR_PROTOCOL_PASSWORD_ENTRY_MODE_H_
#define ZR_PROTOCOL_PASSWORD_ENTRY_MODE_H_

#include <Uefi.h>

#define ZR_PASSWORD_ENTRY_MODE_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0x356F0B71, 0xD78E, 0x4196,                                                                                        \
    {                                                                                                                  \
      0x8C, 0xCF, 0xD1, 0x07, 0xD0, 0xD1, 0x51, 0xBC                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_SET_PASSWORD_ENTRY_MODE)(UINT8 Mode);

typedef struct {
  VOID *Reserved[8];                                ///< slots 0-7
  ZR_SET_PASSWORD_ENTRY_MODE SetPasswordEntryMode;  ///< slot 8
} ZR_PASSWORD_ENTRY_MODE_PROTOCOL;

extern EFI_GUID gZrPasswordEntryModeProtocolGuid;

#endif
