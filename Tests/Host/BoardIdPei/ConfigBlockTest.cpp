/** @file
  The config-block walk of the silicon policy.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <vector>

extern "C" {
#include <Library/PolicyConfigBlockLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

constexpr EFI_GUID kWanted = {0x81BAF3C9, 0xF295, 0x4572, {0x8B, 0x21, 0x79, 0x3F, 0xA3, 0x1B, 0xA5, 0xDB}};
constexpr EFI_GUID kOther = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

/// A table with blocks of the given sizes and GUIDs.
class PolicyTable {
public:
  PolicyTable &Block(UINT16 Size, const EFI_GUID &Guid)
  {
    UINTN At = mBytes.size();
    mBytes.resize(At + (Size < 36 ? 36 : Size), 0);
    memcpy(&mBytes[At + 2], &Size, 2);
    memcpy(&mBytes[At + 8], &Guid, sizeof(Guid));
    mCount++;
    return *this;
  }
  VOID *Finish(UINT16 StatedSize = 0, UINT16 StatedCount = 0)
  {
    UINT16 Size = StatedSize ? StatedSize : static_cast<UINT16>(mBytes.size());
    UINT16 Count = StatedCount ? StatedCount : mCount;
    memcpy(&mBytes[2], &Size, 2);
    memcpy(&mBytes[30], &Count, 2);
    return mBytes.data();
  }
  UINT8 *At(UINTN Offset) { return &mBytes[Offset]; }

private:
  std::vector<UINT8> mBytes = std::vector<UINT8>(36, 0);
  UINT16 mCount = 0;
};

class ConfigBlockTest : public FirmwareTest {};

TEST_F(ConfigBlockTest, FindsTheNamedBlockBehindOthers)
{
  PolicyTable Table;
  Table.Block(48, kOther).Block(64, kWanted).Block(40, kWanted);
  VOID *Block = nullptr;
  ASSERT_EQ(FindPolicyConfigBlock(Table.Finish(), &kWanted, &Block), EFI_SUCCESS);
  EXPECT_EQ(Block, Table.At(36 + 48)) << "the first match";
}

TEST_F(ConfigBlockTest, WalkEndsAtCountSizeAndZeroSizedBlocks)
{
  struct Case {
    const char *Name;
    UINT16 StatedSize;
    UINT16 StatedCount;
  };
  // The wanted block is the third; each limit stops the walk before it.
  for (const Case &Limit : {Case{"count", 0, 2}, Case{"table size", 36 + 48 + 64 + 35, 0}}) {
    SCOPED_TRACE(Limit.Name);
    PolicyTable Table;
    Table.Block(48, kOther).Block(64, kOther).Block(64, kWanted);
    VOID *Block = nullptr;
    EXPECT_EQ(FindPolicyConfigBlock(Table.Finish(Limit.StatedSize, Limit.StatedCount), &kWanted, &Block),
              EFI_NOT_FOUND);
    EXPECT_EQ(Block, nullptr);
  }

  // A block that states size 0 would be met again and again: the walk ends.
  PolicyTable Table;
  Table.Block(0, kOther).Block(64, kWanted);
  VOID *Block = nullptr;
  EXPECT_EQ(FindPolicyConfigBlock(Table.Finish(0, 0xFFFF), &kWanted, &Block), EFI_NOT_FOUND);
}

TEST_F(ConfigBlockTest, RefusesMissingArguments)
{
  PolicyTable Table;
  Table.Block(64, kWanted);
  VOID *Block = nullptr;
  EXPECT_EQ(FindPolicyConfigBlock(nullptr, &kWanted, &Block), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FindPolicyConfigBlock(Table.Finish(), nullptr, &Block), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FindPolicyConfigBlock(Table.Finish(), &kWanted, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
