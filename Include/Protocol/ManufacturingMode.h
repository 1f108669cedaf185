/** @file
  The platform's manufacturing-mode query: TRUE during an unattended
  manufacturing run, when prompts and dialogs are suppressed.
**/

#ifndef ZR_PROTOCOL_MANUFACTURING_MODE_H_
#define ZR_PROTOCOL_MANUFACTURING_MODE_H_

#include <Uefi.h>

#define ZR_MANUFACTURING_MODE_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x7EC26682, 0x7FBC, 0x4E1B,                                                                                        \
    {                                                                                                                  \
      0xA2, 0xFD, 0x8F, 0x91, 0x31, 0xAF, 0xE4, 0x2E                                                                   \
    }                                                                                                                  \
  }

typedef BOOLEAN(EFIAPI *ZR_IS_MANUFACTURING_MODE)(VOID);

typedef struct {
  ZR_IS_MANUFACTURING_MODE IsManufacturingMode;
} ZR_MANUFACTURING_MODE_PROTOCOL;

extern EFI_GUID gZrManufacturingModeProtocolGuid;

#endif
