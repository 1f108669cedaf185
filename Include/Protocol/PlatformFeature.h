/** @file
  The platform's feature query. Only IsFeatureSupported is called.
**/

#ifndef ZR_PROTOCOL_PLATFORM_FEATURE_H_
#define ZR_PROTOCOL_PLATFORM_FEATURE_H_

#include <Uefi.h>

#define ZR_PLATFORM_FEATURE_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x2303A642, 0x7CCC, 0x4AC4,                                                                                        \
    {                                                                                                                  \
      0xBA, 0x62, 0x85, 0x5F, 0xD4, 0x42, 0xFD, 0x39                                                                   \
    }                                                                                                                  \
  }

typedef BOOLEAN(EFIAPI *ZR_IS_FEATURE_SUPPORTED)(UINTN FeatureId, UINTN Reserved1, UINTN Reserved2);

typedef struct {
  ZR_IS_FEATURE_SUPPORTED IsFeatureSupported;
} ZR_PLATFORM_FEATURE_PROTOCOL;

extern EFI_GUID gZrPlatformFeatureProtocolGuid;

#endif
