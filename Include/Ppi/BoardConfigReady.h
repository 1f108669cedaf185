/** @file
  Installed by the platform once the board configuration HOB is complete.
**/

#ifndef ZR_PPI_BOARD_CONFIG_READY_H_
#define ZR_PPI_BOARD_CONFIG_READY_H_

#include <Uefi.h>

#define ZR_BOARD_CONFIG_READY_PPI_GUID                                                                                 \
  {                                                                                                                    \
    0x9C8EA5C6, 0xFE96, 0x4A4D,                                                                                        \
    {                                                                                                                  \
      0x9A, 0x58, 0x8A, 0x29, 0x1B, 0x62, 0xC4, 0x45                                                                   \
    }                                                                                                                  \
  }

extern EFI_GUID gZrBoardConfigReadyPpiGuid;

#endif
