/** @file
  The fan and thermal table of the board for the platform's thermal
  component: six blocks of seven 8-byte entries, then TjMax, the board bytes
  and three small rows.
**/

#ifndef ZR_PPI_THERMAL_TABLE_H_
#define ZR_PPI_THERMAL_TABLE_H_

#include <Uefi.h>

#define ZR_THERMAL_TABLE_PPI_GUID                                                                                      \
  {                                                                                                                    \
    0x2DDB37C3, 0x1765, 0x477B,                                                                                        \
    {                                                                                                                  \
      0xB0, 0xF2, 0xC0, 0x43, 0x18, 0xCB, 0xA5, 0x92                                                                   \
    }                                                                                                                  \
  }

#define ZR_FAN_THERMAL_TABLE_SIZE     372
#define ZR_THERMAL_BLOCK_COUNT        6
#define ZR_THERMAL_ENTRY_SIZE         8
#define ZR_THERMAL_ENTRIES_PER_BLOCK  7
#define ZR_THERMAL_BLOCK_SIZE         (ZR_THERMAL_ENTRY_SIZE * ZR_THERMAL_ENTRIES_PER_BLOCK)
#define ZR_THERMAL_TJMAX_OFFSET       337
#define ZR_THERMAL_OFFSET_OFFSET      338  ///< INT32 -146
#define ZR_THERMAL_MARKER_OFFSET      342
#define ZR_THERMAL_BOARD_BYTES_OFFSET 343
#define ZR_THERMAL_BOARD_BYTES_SIZE   7
#define ZR_THERMAL_ENTRY_SIZE_OFFSET  350
#define ZR_THERMAL_ENTRY_COUNT_OFFSET 351
#define ZR_THERMAL_ROW_A_OFFSET       352
#define ZR_THERMAL_ROW_A_SIZE         6
#define ZR_THERMAL_ROW_C_OFFSET       358
#define ZR_THERMAL_ROW_C_SIZE         8
#define ZR_THERMAL_ROW_B_OFFSET       366
#define ZR_THERMAL_ROW_B_SIZE         6

typedef struct {
  VOID *Table;  ///< ZR_FAN_THERMAL_TABLE_SIZE bytes.
} ZR_THERMAL_TABLE_PPI;

extern EFI_GUID gZrThermalTablePpiGuid;

#endif
