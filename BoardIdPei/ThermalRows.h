/** @file
  Row tables of the fan/thermal table: T0 to T5 give the six blocks (rows of
  seven 8-byte entries), A, B and C the three small rows at the end.
**/

#ifndef BOARD_ID_PEI_THERMAL_ROWS_H_
#define BOARD_ID_PEI_THERMAL_ROWS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Ppi/ThermalTable.h>
}

namespace BoardId {

struct ThermalRow {
  UINT8 Entry[ZR_THERMAL_ENTRIES_PER_BLOCK][ZR_THERMAL_ENTRY_SIZE];
};

static_assert(sizeof(ThermalRow) == ZR_THERMAL_BLOCK_SIZE, "one block per row");

/// T0 .. T5, one per block.
extern const Zr::Span<const ThermalRow> kBlockTables[ZR_THERMAL_BLOCK_COUNT];

extern const UINT8 kRowsA[12][ZR_THERMAL_ROW_A_SIZE];
extern const UINT8 kRowsB[12][ZR_THERMAL_ROW_B_SIZE];
extern const UINT8 kRowsC[4][ZR_THERMAL_ROW_C_SIZE];

}  // namespace BoardId

#endif
