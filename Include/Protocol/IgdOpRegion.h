/** @file
  The integrated graphics OpRegion of the silicon code, as far as the board
  modules use it: member 0 points to the OpRegion.
**/

#ifndef ZR_PROTOCOL_IGD_OPREGION_H_
#define ZR_PROTOCOL_IGD_OPREGION_H_

#include <Uefi.h>

#define ZR_IGD_OPREGION_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0x9E67AECF, 0x4FBB, 0x4C84,                                                                                        \
    {                                                                                                                  \
      0x99, 0xA5, 0x10, 0x73, 0x40, 0x07, 0x6D, 0xB4                                                                   \
    }                                                                                                                  \
  }

/// BCLM: 20 UINT16 brightness-map entries.
#define ZR_OPREGION_BCLM_OFFSET  0x31C
#define ZR_OPREGION_BCLM_ENTRIES 20

typedef struct {
  UINT8 *OpRegion;
} ZR_IGD_OPREGION_PROTOCOL;

extern EFI_GUID gZrIgdOpRegionProtocolGuid;

#endif
