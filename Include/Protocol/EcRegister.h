/** @file
  The platform's embedded-controller register read; member 1 has no This.
**/

#ifndef ZR_PROTOCOL_EC_REGISTER_H_
#define ZR_PROTOCOL_EC_REGISTER_H_

#include <Uefi.h>

#define ZR_EC_REGISTER_PROTOCOL_GUID                                                                                   \
  {                                                                                                                    \
    0xF5908F42, 0x5944, 0x42E4,                                                                                        \
    {                                                                                                                  \
      0x90, 0x6F, 0x7D, 0x9C, 0x70, 0x59, 0xFB, 0x21                                                                   \
    }                                                                                                                  \
  }

/// EC register 0x0A: bit 7 set while the lid is open.
#define ZR_EC_LID_REGISTER 0x0A
#define ZR_EC_LID_OPEN_BIT BIT7

typedef EFI_STATUS(EFIAPI *ZR_READ_EC_REGISTER)(UINT8 Register, UINT8 *Value);

typedef struct {
  VOID *Reserved0;
  ZR_READ_EC_REGISTER ReadEcRegister;  ///< slot 1
} ZR_EC_REGISTER_PROTOCOL;

extern EFI_GUID gZrEcRegisterProtocolGuid;

#endif
