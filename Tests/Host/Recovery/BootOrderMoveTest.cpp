/** @file
  Moving the embedded device's boot options behind the others.
**/

#include <gtest/gtest.h>

extern "C" {
#include <Library/EmbeddedRecoveryDeviceLib.h>
}

namespace {

/// OptionNumber {E1, A, E2, B} with OptionEnabled per option.
ZR_BOOT_ORDER_RECORD Record()
{
  ZR_BOOT_ORDER_RECORD Result = {};
  Result.Count = 4;
  const UINT16 Numbers[] = {0x10, 0x1, 0x11, 0x2};
  const UINT8 Enabled[] = {1, 0, 1, 1};
  for (int Index = 0; Index < 4; Index++) {
    Result.OptionNumber[Index] = Numbers[Index];
    Result.OptionEnabled[Index] = Enabled[Index];
    Result.Position[Index] = static_cast<UINT8>(Index + 1);
  }
  return Result;
}

TEST(MoveEmbeddedOptionsLast, EmbeddedGroupGoesLastAndEnabledFlagsFollow)
{
  ZR_BOOT_ORDER_RECORD Order = Record();
  const BOOLEAN Embedded[] = {TRUE, FALSE, TRUE, FALSE};
  ASSERT_TRUE(MoveFlaggedOptionsLast(&Order, Embedded));
  const UINT16 Numbers[] = {0x1, 0x2, 0x10, 0x11};
  const UINT8 Enabled[] = {0, 1, 1, 1};  // A was disabled and stays so
  for (int Index = 0; Index < 4; Index++) {
    UINT16 Number = Order.OptionNumber[Index];
    EXPECT_EQ(Number, Numbers[Index]) << Index;
    EXPECT_EQ(Order.OptionEnabled[Index], Enabled[Index]) << Index;
  }
}

TEST(MoveEmbeddedOptionsLast, LockedShortOrAlreadyOrderedRecordsStay)
{
  const BOOLEAN Embedded[] = {TRUE, FALSE, TRUE, FALSE};
  ZR_BOOT_ORDER_RECORD Locked = Record();
  Locked.OrderLocked = 1;
  EXPECT_FALSE(MoveFlaggedOptionsLast(&Locked, Embedded));
  UINT16 First = Locked.OptionNumber[0];
  EXPECT_EQ(First, 0x10);

  ZR_BOOT_ORDER_RECORD Single = Record();
  Single.Count = 1;
  EXPECT_FALSE(MoveFlaggedOptionsLast(&Single, Embedded));

  ZR_BOOT_ORDER_RECORD Ordered = Record();
  const BOOLEAN Last[] = {FALSE, FALSE, TRUE, TRUE};
  EXPECT_FALSE(MoveFlaggedOptionsLast(&Ordered, Last));
}

}  // namespace
