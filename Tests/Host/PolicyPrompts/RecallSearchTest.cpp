/** @file
  The recall list's binary search.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "BatteryRecall.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Battery;

class RecallSearchTest : public FirmwareTest {};

CHAR8 kA[] = "6BCGC0ABC12345";
CHAR8 kB[] = "6BCGC0ABC12346";
CHAR8 kC[] = "7CCGC0ABC00000";
CHAR8 kD[] = "8DCGC0ABC99999";

TEST_F(RecallSearchTest, FindsEveryEntryAndNothingElse)
{
  CHAR8 *List[] = {kA, kB, kC, kD};
  for (UINTN Count = 1; Count <= 4; Count++) {
    for (UINTN Index = 0; Index < Count; Index++) {
      EXPECT_TRUE(FindCtNumber(List[Index], List, Count)) << Count << " " << Index;
    }
    // Below the first entry: the search must end, not wrap below index 0.
    EXPECT_FALSE(FindCtNumber("0AAAAAAAAAAAAA", List, Count)) << Count;
    EXPECT_FALSE(FindCtNumber("9ZZZZZZZZZZZZZ", List, Count)) << Count;
    EXPECT_FALSE(FindCtNumber("7AAAAAAAAAAAAA", List, Count)) << "between two entries";
  }
  EXPECT_FALSE(FindCtNumber(kA, List, 0));
  EXPECT_FALSE(FindCtNumber(kA, nullptr, 4));
}

TEST_F(RecallSearchTest, OnlyFourteenCharactersCount)
{
  CHAR8 Longer[] = "6BCGC0ABC12345-REV2";
  CHAR8 *List[] = {Longer};
  EXPECT_TRUE(FindCtNumber("6BCGC0ABC12345", List, 1));
  EXPECT_EQ(CompareCtNumber("6BCGC0ABC12345X", "6BCGC0ABC12345Y"), 0);
}

TEST_F(RecallSearchTest, NullEntryEndsTheSearch)
{
  CHAR8 *List[] = {kA, nullptr, kD};
  EXPECT_FALSE(FindCtNumber(kD, List, 3));
}

TEST_F(RecallSearchTest, CharactersCompareAsSigned)
{
  EXPECT_LT(CompareCtNumber("\x80", "A"), 0) << "0x80 is below 'A' as a signed byte";
  EXPECT_GT(CompareCtNumber("B", "A"), 0);
}

}  // namespace
