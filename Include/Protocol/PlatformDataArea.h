/** @file
  The platform data area: ACPI-visible bytes without functions.
**/

#ifndef ZR_PROTOCOL_PLATFORM_DATA_AREA_H_
#define ZR_PROTOCOL_PLATFORM_DATA_AREA_H_

#include <Uefi.h>

#define ZR_PLATFORM_DATA_AREA_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x4010D299, 0xDFA3, 0x42CA,                                                                                        \
    {                                                                                                                  \
      0xAE, 0x1D, 0x7A, 0x59, 0xD3, 0x4D, 0x94, 0x70                                                                   \
    }                                                                                                                  \
  }

extern EFI_GUID gZrPlatformDataAreaProtocolGuid;

#endif
