/** @file
  The fan/thermal table: which rows each board and discrete GPU select, and
  the fixed bytes around them.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <vector>

#include "BoardIdentity.h"
#include "ThermalRows.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace BoardId;

// One board and GPU combination. The first four fields name it and feed the call, and the rest is
// what the built table and parameters must hold. The rows of kCases fill the fields by position,
// so a field moved here has to move in every row there.
struct ThermalCase {
  const char *Name;
  UINT32 PlatformId;
  BOOLEAN Present;
  UINT16 DeviceId;
  // Row expected in each of the six blocks, as an index into that block's own table. The unlisted
  // GPU cases need row 1 in block 0 but row 7 in block 3, so one block's row can't be derived from
  // another's.
  UINT8 Rows[6];
  // Indexes into kRowsA, kRowsB and kRowsC. In these cases only the A row depends on the GPU; the
  // B and C rows follow the board alone.
  UINT8 RowA, RowB, RowC;
  UINT8 BoardBytes[7];
  // When FALSE, A, B and C are not compared, and the zeros in those cases are only fillers.
  BOOLEAN ParamsSet;
  // For B6, C is 2000 without a GPU and 1600 with one, listed or not; B7 and B5 expect the same
  // three values in all of their cases.
  UINT32 A, B, C;
};

// clang-format off
const ThermalCase kCases[] = {
  {"B7 without GPU",   0x7E1A00B7, FALSE, 0xFFFF, {0, 0, 0, 0, 0, 0},     0, 0, 0, {2, 2, 2, 2, 0, 2, 2}, TRUE, 5300, 5000, 2100},
  {"B7 0x1F36",        0x7E1A00B7, TRUE, 0x1F36,  {4, 2, 2, 4, 2, 2},     0, 0, 0, {2, 2, 2, 2, 0, 2, 2}, TRUE, 5300, 5000, 2100},
  {"B7 0x1F14",        0x7E1A00B7, TRUE, 0x1F14,  {3, 1, 1, 3, 1, 1},     0, 0, 0, {2, 2, 2, 2, 0, 2, 2}, TRUE, 5300, 5000, 2100},
  {"B7 0x1FB9",        0x7E1A00B7, TRUE, 0x1FB9,  {5, 3, 3, 5, 3, 3},     0, 0, 0, {2, 2, 2, 2, 0, 2, 2}, TRUE, 5300, 5000, 2100},
  {"B7 unlisted",      0x7E1A00B7, TRUE, 0x7340,  {1, 1, 1, 7, 1, 1},     0, 0, 0, {2, 2, 2, 2, 0, 2, 2}, TRUE, 5300, 5000, 2100},
  {"B6 without GPU",   0x7E1A00B6, FALSE, 0xFFFF, {2, 5, 5, 2, 5, 5},     2, 1, 2, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4900, 4800, 2000},
  {"B6 0x1FB8",        0x7E1A00B6, TRUE, 0x1FB8,  {7, 1, 1, 7, 1, 1},     4, 1, 2, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4900, 4800, 1600},
  {"B6 0x1EB5",        0x7E1A00B6, TRUE, 0x1EB5,  {9, 7, 7, 9, 7, 7},     6, 1, 2, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4900, 4800, 1600},
  {"B6 0x7347",        0x7E1A00B6, TRUE, 0x7347,  {11, 9, 9, 11, 9, 9},  10, 1, 2, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4900, 4800, 1600},
  {"B6 unlisted",      0x7E1A00B6, TRUE, 0x2000,  {1, 1, 1, 7, 1, 1},     0, 1, 2, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4900, 4800, 1600},
  {"B5 without GPU",   0x7E1A00B5, FALSE, 0xFFFF, {1, 4, 4, 1, 4, 4},     1, 1, 1, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4800, 4800, 2100},
  {"B5 0x1FB9",        0x7E1A00B5, TRUE, 0x1FB9,  {6, 1, 1, 6, 1, 1},     3, 1, 1, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4800, 4800, 2100},
  {"B5 0x1F36",        0x7E1A00B5, TRUE, 0x1F36,  {8, 6, 6, 8, 6, 6},     5, 1, 1, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4800, 4800, 2100},
  {"B5 0x7340",        0x7E1A00B5, TRUE, 0x7340,  {10, 8, 8, 10, 8, 8},   9, 1, 1, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4800, 4800, 2100},
  {"B5 unlisted",      0x7E1A00B5, TRUE, 0x2000,  {1, 1, 1, 7, 1, 1},     0, 1, 1, {0, 2, 2, 0, 0, 0, 0}, TRUE, 4800, 4800, 2100},
  {"other, no GPU",    0x12345678, FALSE, 0xFFFF, {0, 0, 0, 0, 0, 0},     0, 0, 0, {0xFF, 0xFF, 0, 0, 0, 0, 0}, FALSE, 0, 0, 0},
  {"other, GPU",       0x12345678, TRUE, 0x1F36,  {0, 1, 1, 0, 1, 1},     0, 0, 0, {0xFF, 0xFF, 0, 0, 0, 0, 0}, FALSE, 0, 0, 0},
};
// clang-format on

class ThermalTableTest : public FirmwareTest {};

// Compares against the row tables themselves, so this test proves which row was picked and not
// what the row contains.
TEST_F(ThermalTableTest, BoardAndGpuSelectTheRows)
{
  for (const ThermalCase &Case : kCases) {
    SCOPED_TRACE(Case.Name);
    // A fresh zeroed table for each case keeps bytes written for the previous board from
    // satisfying a comparison.
    std::vector<UINT8> Table(ZR_FAN_THERMAL_TABLE_SIZE, 0);
    ThermalParams Params = {};
    BuildThermalTable(Zr::MutableByteView(Table.data(), Table.size()), Case.PlatformId, {Case.Present, Case.DeviceId},
                      0x64, &Params);

    // The blocks lie back to back from offset 0, so block N starts at N times the block size.
    for (UINT32 Block = 0; Block < ZR_THERMAL_BLOCK_COUNT; Block++) {
      EXPECT_EQ(0, memcmp(&Table[Block * ZR_THERMAL_BLOCK_SIZE], kBlockTables[Block][Case.Rows[Block]].Entry,
                          ZR_THERMAL_BLOCK_SIZE))
        << "block " << Block << " from row " << unsigned(Case.Rows[Block]);
    }
    // The three rows are not stored in letter order: A takes bytes 352 to 357, C takes 358 to 365
    // and B takes 366 to 371.
    EXPECT_EQ(0, memcmp(&Table[352], kRowsA[Case.RowA], 6)) << "row A";
    EXPECT_EQ(0, memcmp(&Table[358], kRowsC[Case.RowC], 8)) << "row C";
    EXPECT_EQ(0, memcmp(&Table[366], kRowsB[Case.RowB], 6)) << "row B";
    EXPECT_EQ(0, memcmp(&Table[343], Case.BoardBytes, 7)) << "board bytes";

    EXPECT_EQ(Params.Set, Case.ParamsSet);
    if (Case.ParamsSet) {
      EXPECT_EQ(Params.A, Case.A);
      EXPECT_EQ(Params.B, Case.B);
      EXPECT_EQ(Params.C, Case.C);
    }
  }
}

TEST_F(ThermalTableTest, FixedBytesSurroundTheBlocks)
{
  std::vector<UINT8> Table(ZR_FAN_THERMAL_TABLE_SIZE, 0);
  ThermalParams Params = {};
  BuildThermalTable(Zr::MutableByteView(Table.data(), Table.size()), 0x7E1A00B6, {FALSE, 0xFFFF}, 0x64, &Params);
  EXPECT_EQ(Table[336], 0);
  EXPECT_EQ(Table[337], 0x64) << "TjMax";
  // The offset is stored little-endian: 0x6E is 110, and with three 0xFF bytes above it the value
  // is 110 - 256 = -146.
  const UINT8 Offset[] = {0x6E, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, memcmp(&Table[338], Offset, 4)) << "INT32 -146";
  EXPECT_EQ(Table[342], 0xFF);
  // Seven entries of 8 bytes make a block of 56 bytes, and six blocks end at 336, where the bytes
  // checked here begin.
  EXPECT_EQ(Table[350], 8) << "entry size";
  EXPECT_EQ(Table[351], 7) << "entries per block";
}

TEST_F(ThermalTableTest, KnownRowsOfTheFirstTable)
{
  // Two rows given by the board's thermal design; every row falls in its
  // first entry and rises in its second.
  const UINT8 Row0First[8] = {0x70, 0x63, 0x5A, 0x4F, 0x4B, 0x45, 0x40, 0x3C};
  // Lies in the third entry, which the loop below does not look at.
  const UINT8 Row6Third[8] = {0x37, 0x3D, 0x43, 0x47, 0x4B, 0x4F, 0x53, 0x57};
  EXPECT_EQ(0, memcmp(kBlockTables[0][0].Entry[0], Row0First, 8));
  EXPECT_EQ(0, memcmp(kBlockTables[0][6].Entry[2], Row6Third, 8));
  // The highest rows used by kCases are 11 and 9, the last ones of tables with 12 and 10 rows.
  const UINTN Rows[6] = {12, 10, 10, 12, 10, 10};
  for (UINT32 Table = 0; Table < ZR_THERMAL_BLOCK_COUNT; Table++) {
    ASSERT_EQ(kBlockTables[Table].Size(), Rows[Table]);
    for (const ThermalRow &Row : kBlockTables[Table]) {
      // Starts at 1 because each point is compared with the one before it; equal neighbours pass.
      for (UINT32 Point = 1; Point < 8; Point++) {
        EXPECT_LE(Row.Entry[0][Point], Row.Entry[0][Point - 1]);
        EXPECT_GE(Row.Entry[1][Point], Row.Entry[1][Point - 1]);
      }
    }
  }
}

TEST_F(ThermalTableTest, ShortTableIsLeftAlone)
{
  // One byte too few must stop every write, not just those past the end.
  std::vector<UINT8> Table(ZR_FAN_THERMAL_TABLE_SIZE - 1, 0xEE);
  // Set starts as TRUE, so the FALSE expected below can only come from the call.
  ThermalParams Params = {TRUE, 1, 2, 3};
  BuildThermalTable(Zr::MutableByteView(Table.data(), Table.size()), 0x7E1A00B7, {FALSE, 0xFFFF}, 0x64, &Params);
  EXPECT_FALSE(Params.Set);
  for (UINT8 Byte : Table) {
    ASSERT_EQ(Byte, 0xEE);
  }
}

}  // namespace
