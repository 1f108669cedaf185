/** @file
  The bounded writer: what fits is copied, everything is counted.
**/

#include <FakeFirmware/FakeFirmware.h>

extern "C" {
#include <Library/BufferWriterLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

class BufferWriterTest : public FirmwareTest {
protected:
  ZR_BUFFER_WRITER Writer(UINT8 *Base, UINT64 Capacity) { return {0, 0, Base, Capacity, 0}; }
};

TEST_F(BufferWriterTest, CopiesWhatFitsAndCountsEverything)
{
  UINT8 Buffer[12];
  memset(Buffer, 0xEE, sizeof(Buffer));
  const UINT8 Data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ZR_BUFFER_WRITER W = Writer(Buffer, 10);

  EXPECT_EQ(AppendToBuffer(&W, Data, 4), 0u);
  EXPECT_EQ(AppendToBuffer(&W, Data + 4, 6), 0u);  // exactly fills the buffer
  EXPECT_EQ(AppendToBuffer(&W, Data + 10, 1), 1u);
  EXPECT_EQ(W.Used, 11u);
  EXPECT_EQ(W.Overflow, 1u);
  EXPECT_EQ(0, memcmp(Buffer, Data, 10));
  EXPECT_EQ(Buffer[10], 0xEE) << "nothing is written past the capacity";

  // Once beyond the capacity every non-empty append overflows; an empty one does too.
  EXPECT_EQ(AppendToBuffer(&W, Data, 1), 1u);
  EXPECT_EQ(AppendToBuffer(&W, Data, 0), 1u);
  EXPECT_EQ(W.Used, 12u);
}

TEST_F(BufferWriterTest, EmptyWriterMeasuresTheSizeNeeded)
{
  const UINT8 Data[7] = {};
  ZR_BUFFER_WRITER W = Writer(nullptr, 0);
  EXPECT_EQ(AppendToBuffer(&W, Data, 3), 1u);
  EXPECT_EQ(AppendToBuffer(&W, Data, 4), 1u);
  EXPECT_EQ(W.Used, 7u);
  EXPECT_EQ(AppendToBuffer(&W, Data, 0), 1u) << "Used lies beyond Capacity";
}

TEST_F(BufferWriterTest, EmptyAppendWithinCapacityClearsOverflow)
{
  UINT8 Buffer[4] = {};
  const UINT8 Data[8] = {};
  ZR_BUFFER_WRITER W = Writer(Buffer, 4);
  W.Overflow = 1;
  EXPECT_EQ(AppendToBuffer(&W, Data, 0), 0u);
  EXPECT_EQ(W.Overflow, 0u);
}

// Sizes that would wrap a 64-bit sum are overflows, not small appends.
TEST_F(BufferWriterTest, UsedBeyondCapacityOrWrappingLengthCopiesNothing)
{
  UINT8 Buffer[8];
  memset(Buffer, 0xEE, sizeof(Buffer));
  const UINT8 Data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    UINT64 Used;
    UINT64 Length;
  };
  const Case Cases[] = {
    {9, 1},               // an earlier pass already went past the end
    {4, MAX_UINT64 - 2},  // Used + Length wraps to 1
    {MAX_UINT64, 2},      // Used + Length wraps to 1
  };
  for (const Case &Each : Cases) {
    ZR_BUFFER_WRITER W = Writer(Buffer, sizeof(Buffer));
    W.Used = Each.Used;
    EXPECT_EQ(AppendToBuffer(&W, Data, Each.Length), 1u) << "Used " << Each.Used << " Length " << Each.Length;
  }
  for (UINT8 Byte : Buffer) {
    EXPECT_EQ(Byte, 0xEE);
  }
}

}  // namespace
