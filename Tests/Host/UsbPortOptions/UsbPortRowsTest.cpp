/** @file
  The rows of the per-port question table.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "UsbPortOptions.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace UsbPorts;

class UsbPortRowsTest : public FirmwareTest {};

std::vector<std::pair<int, int>> Plan(std::initializer_list<UINT8> Counts)
{
  UINT8 PortCounts[kGroupCount] = {};
  UINTN G = 0;
  for (UINT8 N : Counts) {
    PortCounts[G++] = N;
  }
  PortRow Rows[kTableRows] = {};
  UINTN Count = PlanPortRows(PortCounts, Rows);
  std::vector<std::pair<int, int>> Out;
  for (UINTN Index = 0; Index < Count; Index++) {
    Out.emplace_back(Rows[Index].Group, Rows[Index].Port);
  }
  return Out;
}

TEST_F(UsbPortRowsTest, RowsPerGroup)
{
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Plan({3, 1}), (V{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}}));  // one port: the group row only
  EXPECT_EQ(Plan({0, 0, 2}), (V{{3, 0}, {3, 1}, {3, 2}}));
  EXPECT_TRUE(Plan({}).empty());
}

TEST_F(UsbPortRowsTest, TwentyRowsAtMost)
{
  // 11 + 11 rows would be needed: the second group keeps its first eight ports.
  auto Rows = Plan({10, 10});
  ASSERT_EQ(Rows.size(), kTableRows);
  EXPECT_EQ(Rows.back(), std::make_pair(2, 8));
  // A count above ten is the ten port names a group has.
  Rows = Plan({0xFF});
  ASSERT_EQ(Rows.size(), 11u);
  EXPECT_EQ(Rows.back(), std::make_pair(1, 10));
  EXPECT_EQ(Plan({10, 10, 10, 10, 10, 10}).size(), kTableRows);
}

TEST_F(UsbPortRowsTest, StringIdsAndOffsets)
{
  EXPECT_EQ(OwnStringId(1, 0), 2);
  EXPECT_EQ(OwnStringId(6, 0), 7);
  EXPECT_EQ(OwnStringId(1, 1), 9);
  EXPECT_EQ(OwnStringId(2, 1), 19);
  EXPECT_EQ(OwnStringId(6, 10), 68);
  EXPECT_EQ(ConfigOffset(1, 1), 2u);  // three ports of group 1 at 2, 3 and 4
  EXPECT_EQ(ConfigOffset(1, 3), 4u);
  EXPECT_EQ(ConfigOffset(6, 10), 66u);
}

}  // namespace
