/** @file
  AC adapter presence. No This pointer.
**/

#ifndef ZR_PROTOCOL_AC_ADAPTER_H_
#define ZR_PROTOCOL_AC_ADAPTER_H_

#include <Uefi.h>

#define ZR_AC_ADAPTER_PROTOCOL_GUID                                                                                    \
  {                                                                                                                    \
    0x0BCA3E3D, 0x1738, 0x47B0,                                                                                        \
    {                                                                                                                  \
      0x86, 0xAA, 0x66, 0xED, 0x00, 0xAE, 0xFC, 0x7B                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_GET_AC_PRESENT)(BOOLEAN *Present);

typedef struct {
  ZR_GET_AC_PRESENT GetAcPresent;
} ZR_AC_ADAPTER_PROTOCOL;

extern EFI_GUID gZrAcAdapterProtocolGuid;

#endif
