/** @file
  The platform's board HOBs: the offsets inside their GUID-HOB data that
  the board modules read or patch.
**/

#ifndef ZR_GUID_BOARD_INFO_HOBS_H_
#define ZR_GUID_BOARD_INFO_HOBS_H_

#include <Uefi.h>

#define ZR_PLATFORM_INFO_HOB_GUID                                                                                      \
  {                                                                                                                    \
    0x5C2F9E1F, 0xDC31, 0x4D16,                                                                                        \
    {                                                                                                                  \
      0x98, 0x92, 0x37, 0xFE, 0x56, 0x93, 0x5D, 0xD9                                                                   \
    }                                                                                                                  \
  }
#define ZR_BOARD_CONFIG_HOB_GUID                                                                                       \
  {                                                                                                                    \
    0xA8B26517, 0x7114, 0x4B72,                                                                                        \
    {                                                                                                                  \
      0x8F, 0xB6, 0x42, 0x12, 0x88, 0xF9, 0x1D, 0xB2                                                                   \
    }                                                                                                                  \
  }

/// PlatformInfo HOB: UINT32 platform id.
#define ZR_PLATFORM_INFO_HOB_PLATFORM_ID_OFFSET 0

/// BoardConfig HOB.
#define ZR_BOARD_CONFIG_HOB_DGPU_ID_OFFSET    0xB8  ///< UINT16 discrete-GPU device id
#define ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET 0xC5  ///< patched in PEI
#define ZR_BOARD_CONFIG_HOB_LOW_FAN_OFFSET    0xC9  ///< 1 selects the low EC 0xBC value
#define ZR_BOARD_CONFIG_HOB_MIN_SIZE          0xCA

extern EFI_GUID gZrPlatformInfoHobGuid;
extern EFI_GUID gZrBoardConfigHobGuid;

#endif
