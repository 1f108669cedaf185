/** @file
  The platform's fast-boot policy: mode 1 means this boot may take the fast path.
**/

#ifndef ZR_PROTOCOL_FAST_BOOT_POLICY_H_
#define ZR_PROTOCOL_FAST_BOOT_POLICY_H_

#include <Uefi.h>

#define ZR_FAST_BOOT_POLICY_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xEAF1359E, 0x6C1E, 0x4D1D,                                                                                        \
    {                                                                                                                  \
      0xAA, 0x77, 0x79, 0x6D, 0xDC, 0x88, 0x27, 0xD9                                                                   \
    }                                                                                                                  \
  }

#define ZR_FAST_BOOT_MODE_FAST 1

typedef EFI_STATUS(EFIAPI *ZR_GET_FAST_BOOT_MODE)(UINT32 *Mode);

typedef struct {
  ZR_GET_FAST_BOOT_MODE GetFastBootMode;
} ZR_FAST_BOOT_POLICY_PROTOCOL;

extern EFI_GUID gZrFastBootPolicyProtocolGuid;

#endif
