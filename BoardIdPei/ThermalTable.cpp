/** @file
  Assembling the fan/thermal table from the rows the board and its discrete
  GPU select.
**/

#include "BoardIdentity.h"
#include "ThermalRows.h"

extern "C" {
#include <Guid/ZrPlatformIds.h>
#include <Library/BaseMemoryLib.h>
}

namespace BoardId {
namespace {

constexpr UINT32 kRowCount = 7;  // R0..R5 for the blocks, R6 for row A

/// GPUs that share one choice of rows; unused id slots are 0.
struct GpuRows {
  UINT16 DeviceIds[7];
  UINT8 Rows[kRowCount];
};

struct BoardThermal {
  UINT32 PlatformId;
  UINT8 NoGpuRows[kRowCount];
  GpuRows Listed[4];
  UINT8 UnlistedRows[kRowCount];
  UINT8 RowB;
  UINT8 RowC;
  UINT8 BoardBytes[ZR_THERMAL_BOARD_BYTES_SIZE];
  UINT32 ParamA;
  UINT32 ParamB;
  UINT32 ParamC;
  UINT32 ParamCWithGpu;
};

constexpr BoardThermal kBoards[] = {
  {ZR_PLATFORM_ID_B7,
   {0, 0, 0, 0, 0, 0, 0},
   {{{0x1F36}, {4, 2, 2, 4, 2, 2, 0}},
    {{0x1EB6, 0x1EB5, 0x1F14, 0x1F10, 0x1E91, 0x1E90, 0x1E93}, {3, 1, 1, 3, 1, 1, 0}},
    {{0x1FB8, 0x1FB9}, {5, 3, 3, 5, 3, 3, 0}}},
   {1, 1, 1, 7, 1, 1, 0},
   0,
   0,
   {0x02, 0x02, 0x02, 0x02, 0x00, 0x02, 0x02},
   5300,
   5000,
   2100,
   2100},
  {ZR_PLATFORM_ID_B6,
   {2, 5, 5, 2, 5, 5, 2},
   {{{0x1FB8, 0x1FB9}, {7, 1, 1, 7, 1, 1, 4}},
    {{0x1F36, 0x1EB6, 0x1EB5}, {9, 7, 7, 9, 7, 7, 6}},
    {{0x7340, 0x7347}, {11, 9, 9, 11, 9, 9, 10}}},
   {1, 1, 1, 7, 1, 1, 0},
   1,
   2,
   {0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00},
   4900,
   4800,
   2000,
   1600},
  {ZR_PLATFORM_ID_B5,
   {1, 4, 4, 1, 4, 4, 1},
   {{{0x1FB8, 0x1FB9}, {6, 1, 1, 6, 1, 1, 3}},
    {{0x1F36, 0x1EB6, 0x1EB5}, {8, 6, 6, 8, 6, 6, 5}},
    {{0x7340, 0x7347}, {10, 8, 8, 10, 8, 8, 9}}},
   {1, 1, 1, 7, 1, 1, 0},
   1,
   1,
   {0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00},
   4800,
   4800,
   2100,
   2100},
};

constexpr UINT8 kUnknownBoardBytes[ZR_THERMAL_BOARD_BYTES_SIZE] = {0xFF, 0xFF, 0, 0, 0, 0, 0};

const BoardThermal *FindBoard(UINT32 PlatformId)
{
  for (const BoardThermal &Board : kBoards) {
    if (Board.PlatformId == PlatformId) {
      return &Board;
    }
  }
  return nullptr;
}

const UINT8 *RowsFor(const BoardThermal &Board, DgpuFacts Gpu)
{
  if (!Gpu.Present) {
    return Board.NoGpuRows;
  }
  for (const GpuRows &Class : Board.Listed) {
    for (UINT16 Id : Class.DeviceIds) {
      if ((Id != 0) && (Id == Gpu.DeviceId)) {
        return Class.Rows;
      }
    }
  }
  return Board.UnlistedRows;
}

/// Copies row Row of a table; a row the table lacks leaves zeros.
template <UINTN N, UINTN Size>
VOID CopyRow(Zr::MutableByteView Table, UINTN Offset, const UINT8 (&Rows)[N][Size], UINT8 Row)
{
  Zr::MutableByteView Target = Table.Sub(Offset, Size);
  if ((Row < N) && !Target.Empty()) {
    CopyMem(Target.Data(), Rows[Row], Size);
  }
}

}  // namespace

VOID BuildThermalTable(Zr::MutableByteView Table, UINT32 PlatformId, DgpuFacts Gpu, UINT8 TjMax, ThermalParams *Params)
{
  *Params = {};
  if (!Table.Holds(0, ZR_FAN_THERMAL_TABLE_SIZE)) {
    return;
  }
  Table[ZR_THERMAL_ENTRY_SIZE_OFFSET] = ZR_THERMAL_ENTRY_SIZE;
  Table[ZR_THERMAL_ENTRY_COUNT_OFFSET] = ZR_THERMAL_ENTRIES_PER_BLOCK;
  Table[ZR_THERMAL_TJMAX_OFFSET] = TjMax;
  constexpr UINT8 kOffsetBytes[] = {0x6E, 0xFF, 0xFF, 0xFF};  // INT32 -146
  CopyMem(&Table[ZR_THERMAL_OFFSET_OFFSET], kOffsetBytes, sizeof(kOffsetBytes));
  SetMem(&Table[ZR_THERMAL_MARKER_OFFSET], 3, 0xFF);

  UINT8 Rows[kRowCount] = {};
  UINT8 RowB = 0;
  UINT8 RowC = 0;
  const UINT8 *BoardBytes = kUnknownBoardBytes;
  const BoardThermal *Board = FindBoard(PlatformId);
  if (Board != nullptr) {
    CopyMem(Rows, RowsFor(*Board, Gpu), sizeof(Rows));
    RowB = Board->RowB;
    RowC = Board->RowC;
    BoardBytes = Board->BoardBytes;
    *Params = {TRUE, Board->ParamA, Board->ParamB, Gpu.Present ? Board->ParamCWithGpu : Board->ParamC};
  } else {
    UINT8 Present = Gpu.Present ? 1 : 0;
    UINT8 Other[kRowCount] = {0, Present, Present, 0, Present, Present, 0};
    CopyMem(Rows, Other, sizeof(Rows));
  }
  CopyMem(&Table[ZR_THERMAL_BOARD_BYTES_OFFSET], BoardBytes, ZR_THERMAL_BOARD_BYTES_SIZE);

  // The block geometry is read back from the table, as its reader does.
  UINTN EntryBytes = static_cast<UINTN>(Table[ZR_THERMAL_ENTRY_SIZE_OFFSET]) * Table[ZR_THERMAL_ENTRY_COUNT_OFFSET];
  for (UINT32 Block = 0; Block < ZR_THERMAL_BLOCK_COUNT; Block++) {
    Zr::Span<const ThermalRow> Source = kBlockTables[Block];
    Zr::MutableByteView Target = Table.Sub(Block * ZR_THERMAL_BLOCK_SIZE, EntryBytes);
    if ((Rows[Block] < Source.Size()) && !Target.Empty() && (EntryBytes <= sizeof(ThermalRow))) {
      CopyMem(Target.Data(), Source[Rows[Block]].Entry, EntryBytes);
    }
  }
  CopyRow(Table, ZR_THERMAL_ROW_A_OFFSET, kRowsA, Rows[6]);
  CopyRow(Table, ZR_THERMAL_ROW_B_OFFSET, kRowsB, RowB);
  CopyRow(Table, ZR_THERMAL_ROW_C_OFFSET, kRowsC, RowC);
}

}  // namespace BoardId
