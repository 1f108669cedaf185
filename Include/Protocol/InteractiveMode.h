/** @file
  The platform's interactive mode, switched around dialogs and special boots.
**/

#ifndef ZR_PROTOCOL_INTERACTIVE_MODE_H_
#define ZR_PROTOCOL_INTERACTIVE_MODE_H_

#include <Uefi.h>

#define ZR_INTERACTIVE_MODE_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x3A3B3542, 0xB868, 0x4A18,                                                                                        \
    {                                                                                                                  \
      0xB3, 0x03, 0x0D, 0x23, 0xF8, 0xC8, 0x7B, 0x23                                                                   \
    }                                                                                                                  \
  }

/// Mode set while a disk with an encrypted volume boots.
#define ZR_INTERACTIVE_MODE_ENCRYPTED_BOOT 2

typedef EFI_STATUS(EFIAPI *ZR_GET_INTERACTIVE_MODE)(UINT32 *Mode);
typedef EFI_STATUS(EFIAPI *ZR_SET_INTERACTIVE_MODE)(UINT32 *Mode);

typedef struct {
  ZR_GET_INTERACTIVE_MODE GetInteractiveMode;  ///< slot 0
  ZR_SET_INTERACTIVE_MODE SetInteractiveMode;  ///< slot 1
} ZR_INTERACTIVE_MODE_PROTOCOL;

extern EFI_GUID gZrInteractiveModeProtocolGuid;

#endif
