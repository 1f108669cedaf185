/** @file
  Legacy support from the security options record: only byte 7 at 1 keeps
  UEFI memory mapped in SMM.
**/

#include <gtest/gtest.h>

#include "LegacySupportRule.h"

namespace {

TEST(LegacySupportRuleTest, OnlyByteSevenAtOneCounts)
{
  struct Case {
    const char *Name;
    UINTN Size;
    UINT8 Byte7;
    bool On;
  } const Cases[] = {
    {"16-byte record, byte 7 = 1", 16, 1, true},    {"8 bytes, byte 7 = 1", 8, 1, true},
    {"8 bytes, byte 7 = 0", 8, 0, false},           {"byte 7 = 2 is off", 16, 2, false},
    {"7 bytes: too short to hold it", 7, 1, false}, {"empty", 0, 1, false},
  };
  for (const Case &C : Cases) {
    UINT8 Record[16] = {};
    Record[7] = C.Byte7;
    EXPECT_EQ(SmmMapping::LegacySupportOn(Zr::ByteView(Record, C.Size)) != FALSE, C.On) << C.Name;
  }
}

}  // namespace
