/** @file
  The platform's processor thermal data area (an interface of data only).
**/

#ifndef ZR_PROTOCOL_CPU_THERMAL_DATA_H_
#define ZR_PROTOCOL_CPU_THERMAL_DATA_H_

#include <Uefi.h>

#define ZR_CPU_THERMAL_DATA_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x88F60031, 0xC8CA, 0x40C6,                                                                                        \
    {                                                                                                                  \
      0xB8, 0xE5, 0x9D, 0x5E, 0x39, 0x0E, 0xA4, 0x83                                                                   \
    }                                                                                                                  \
  }

/// Byte of the area that receives TjMax.
#define ZR_CPU_THERMAL_DATA_TJMAX_OFFSET 9

extern EFI_GUID gZrCpuThermalDataProtocolGuid;

#endif
