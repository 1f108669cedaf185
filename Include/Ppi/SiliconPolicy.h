/** @file
  The silicon reference code's policy: a config-block table (see
  Library/PolicyConfigBlockLib.h), and the PPI that announces it is ready.
**/

#ifndef ZR_PPI_SILICON_POLICY_H_
#define ZR_PPI_SILICON_POLICY_H_

#include <Uefi.h>

#define ZR_SILICON_POLICY_PPI_GUID                                                                                     \
  {                                                                                                                    \
    0xC133FE57, 0x17C7, 0x4B09,                                                                                        \
    {                                                                                                                  \
      0x8B, 0x3C, 0x97, 0xC1, 0x89, 0xD0, 0xAB, 0x8D                                                                   \
    }                                                                                                                  \
  }
#define ZR_SILICON_POLICY_READY_PPI_GUID                                                                               \
  {                                                                                                                    \
    0x639F0C42, 0x500F, 0x42CE,                                                                                        \
    {                                                                                                                  \
      0xB1, 0x7B, 0x03, 0x78, 0xDA, 0xBD, 0xDA, 0xB3                                                                   \
    }                                                                                                                  \
  }
#define ZR_SILICON_POLICY_GFX_BLOCK_GUID                                                                               \
  {                                                                                                                    \
    0x81BAF3C9, 0xF295, 0x4572,                                                                                        \
    {                                                                                                                  \
      0x8B, 0x21, 0x79, 0x3F, 0xA3, 0x1B, 0xA5, 0xDB                                                                   \
    }                                                                                                                  \
  }

/// UINT32 of the graphics block whose bit 12 selects the hybrid switch.
#define ZR_GFX_BLOCK_HYBRID_OFFSET 0x20
#define ZR_GFX_BLOCK_HYBRID_BIT    BIT12

extern EFI_GUID gZrSiliconPolicyPpiGuid;
extern EFI_GUID gZrSiliconPolicyReadyPpiGuid;
extern EFI_GUID gZrSiliconPolicyGfxBlockGuid;

#endif
