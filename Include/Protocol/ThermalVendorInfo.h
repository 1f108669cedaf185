/** @file
  The processor vendor block that the board data driver leaves for the
  platform's thermal component.
**/

#ifndef ZR_PROTOCOL_THERMAL_VENDOR_INFO_H_
#define ZR_PROTOCOL_THERMAL_VENDOR_INFO_H_

#include <Uefi.h>

#define ZR_THERMAL_VENDOR_INFO_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0xAF82C67F, 0xCA6E, 0x4268,                                                                                        \
    {                                                                                                                  \
      0x89, 0x57, 0xFA, 0x18, 0x77, 0x29, 0xAC, 0x9D                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)
typedef struct {
  UINT16 VendorId;  ///< 0x8086
  UINT8 Family;     ///< 0xFF
  UINT8 Reserved;
} ZR_THERMAL_VENDOR_INFO;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_THERMAL_VENDOR_INFO) == 4, "thermal vendor info");

extern EFI_GUID gZrThermalVendorInfoProtocolGuid;

#endif
