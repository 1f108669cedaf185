/** @file
  The platform's report of the discrete GPU, installed once it is known.
**/

#ifndef ZR_PPI_DGPU_INFO_H_
#define ZR_PPI_DGPU_INFO_H_

#include <Uefi.h>

#define ZR_DGPU_INFO_PPI_GUID                                                                                          \
  {                                                                                                                    \
    0x51DDFA30, 0x732A, 0x40B1,                                                                                        \
    {                                                                                                                  \
      0x80, 0x8C, 0x1D, 0x0B, 0xCA, 0x5E, 0x49, 0x38                                                                   \
    }                                                                                                                  \
  }

#define ZR_DGPU_NONE 0xFFFF

#pragma pack(push, 1)
typedef struct {
  UINT8 Present;  ///< Nonzero: a discrete GPU is fitted.
  UINT8 Reserved[3];
  UINT16 DeviceId;  ///< Its PCI device id.
} ZR_DGPU_INFO_PPI;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_DGPU_INFO_PPI) == 6, "dGPU info");

extern EFI_GUID gZrDgpuInfoPpiGuid;

#endif
