/** @file
  The platform-support record and the three setup corrections.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <string>
#include <vector>

#include "BoardData.h"

extern "C" {
#include <Library/PcdLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

class PlatformSupportTest : public FirmwareTest {
protected:
  VOID Put(const char16_t *Name, std::vector<UINT8> Data)
  {
    Fw().PutVariable(Name, gZrSetupVariableGuid, kNvBsRt, Data.data(), Data.size());
  }
  std::vector<UINT8> Get(const char16_t *Name)
  {
    auto Stored = Fw().Variable(Name, gZrSetupVariableGuid);
    return Stored ? Stored->Data : std::vector<UINT8>{};
  }
  UINT64 Writes() { return Fw().CallCount("SetVariable"); }

  std::vector<UINT8> Record = std::vector<UINT8>(40, 0xA5);
};

TEST_F(PlatformSupportTest, WritesTheBoardBytesOnly)
{
  _gZrHostPcd_PcdPlatformId = 0x7E1A00B6;
  _gZrHostPcd_PcdAllUsbPortsDisabled = TRUE;
  ASSERT_EQ(BoardData::GetPlatformSupport(Record.data()), EFI_SUCCESS);
  //                              0  1  2  3  4  5  6  7  8  9 10 11
  const UINT8 Expected[30] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0,
                              // 12    13    14 15    16 17 18 19 20 21 22 23 24 25 26 27    28 29
                              0xA5, 0xA5, 0xA5, 0, 0xA5, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0xA5, 0};
  EXPECT_EQ(0, memcmp(Record.data(), Expected, sizeof(Expected)));
  for (UINTN Byte = 30; Byte < Record.size(); Byte++) {
    EXPECT_EQ(Record[Byte], 0xA5) << "byte " << Byte;
  }

  _gZrHostPcd_PcdPlatformId = 0x7E1A00B7;
  _gZrHostPcd_PcdAllUsbPortsDisabled = FALSE;
  BoardData::GetPlatformSupport(Record.data());
  EXPECT_EQ(Record[22], 0) << "the third board lacks the feature";
  EXPECT_EQ(Record[23], 0);
}

TEST_F(PlatformSupportTest, TxtOptionDecidesItsTwoBytesAndTheWarning)
{
  std::vector<UINT8> Options(30, 0);
  Options[2] = 1;
  Put(u"IntelTechnologiesOptions", Options);
  BoardData::GetPlatformSupport(Record.data());
  EXPECT_EQ(Record[18], 0);
  EXPECT_EQ(Record[26], 0);
  const std::u16string Text = u"Trusted Execution Technology (TXT) must be disabled";
  ASSERT_EQ(_gZrHostPcd_PcdTxtWarningText_Size, (Text.size() + 1) * 2);
  EXPECT_EQ(0, memcmp(_gZrHostPcd_PcdTxtWarningText, Text.c_str(), (Text.size() + 1) * 2));

  Options[2] = 0;
  Put(u"IntelTechnologiesOptions", Options);
  BoardData::GetPlatformSupport(Record.data());
  EXPECT_EQ(Record[18], 1);
  EXPECT_EQ(Record[26], 1);
}

TEST_F(PlatformSupportTest, CorrectsTheThreeSetupVariables)
{
  std::vector<UINT8> Kbc(16, 0);
  Kbc[4] = 1;
  Put(u"MiscMobileKBCDevConfig", Kbc);
  Put(u"PlatformMiscBuiltInDeviceOptions", {0, 1, 1, 1, 1});
  Put(u"ConfigChangePrompt", {1, 1, 1, 1});
  BoardData::GetPlatformSupport(Record.data());
  EXPECT_EQ(Get(u"MiscMobileKBCDevConfig"), std::vector<UINT8>(16, 0));
  EXPECT_EQ(Get(u"PlatformMiscBuiltInDeviceOptions"), (std::vector<UINT8>{0, 1, 1, 1, 1}));
  EXPECT_EQ(Get(u"ConfigChangePrompt"), (std::vector<UINT8>{1, 1, 1, 0}));

  // A cleared power-button byte is not written again; the other two are.
  UINT64 Before = Writes();
  BoardData::GetPlatformSupport(Record.data());
  EXPECT_EQ(Writes() - Before, 2u);
}

TEST_F(PlatformSupportTest, ShortVariablesAreNeitherReadNorWrittenPast)
{
  Put(u"MiscMobileKBCDevConfig", {1, 1, 1, 1, 1});
  Put(u"PlatformMiscBuiltInDeviceOptions", {});
  Put(u"ConfigChangePrompt", {1, 1, 1});
  Put(u"IntelTechnologiesOptions", {1, 1});
  UINT64 Before = Writes();
  BoardData::GetPlatformSupport(Record.data());
  EXPECT_EQ(Writes(), Before);
  EXPECT_EQ(Get(u"MiscMobileKBCDevConfig"), (std::vector<UINT8>{1, 1, 1, 1, 1}));
  EXPECT_EQ(Get(u"ConfigChangePrompt"), (std::vector<UINT8>{1, 1, 1}));
  EXPECT_EQ(Record[18], 1) << "a two-byte copy has no TXT byte";
}

TEST_F(PlatformSupportTest, NullRecordTouchesNothing)
{
  Put(u"ConfigChangePrompt", {1, 1, 1, 1});
  UINT64 Before = Writes();
  EXPECT_EQ(BoardData::GetPlatformSupport(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Writes(), Before);
}

TEST_F(PlatformSupportTest, UnreadableVariablesCountAsAbsent)
{
  std::vector<UINT8> Options(30, 0);
  Options[2] = 1;
  Put(u"IntelTechnologiesOptions", Options);
  Fw().FailAllocation(1);  // the first of the two reads
  EXPECT_EQ(BoardData::GetPlatformSupport(Record.data()), EFI_SUCCESS);
  EXPECT_EQ(Record[18], 1);
  EXPECT_EQ(Record[26], 0);
}

TEST_F(PlatformSupportTest, EveryAllocationRefusedInTurnLeavesEachVariableWholeOrCorrected)
{
  std::vector<UINT8> Kbc(16, 0);
  Kbc[4] = 1;
  std::vector<UINT8> Options(30, 0);
  Options[2] = 1;
  Put(u"IntelTechnologiesOptions", Options);
  Put(u"MiscMobileKBCDevConfig", Kbc);
  Put(u"PlatformMiscBuiltInDeviceOptions", {1, 1, 1, 1, 1});
  Put(u"ConfigChangePrompt", {1, 1, 1, 1});
  // An unreadable variable counts as absent: the record is still made, the variable left as it was.
  const Zr::Host::AllocationFlow Flow = {
    "platform support record", [this] { return BoardData::GetPlatformSupport(Record.data()); },
    [&](EFI_STATUS Status, BOOLEAN Refused) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      std::vector<UINT8> Corrected = Kbc;
      Corrected[4] = 0;
      struct Expected {
        const char16_t *Name;
        std::vector<UINT8> Before, After;
      } Rows[] = {
        {u"MiscMobileKBCDevConfig", Kbc, Corrected},
        {u"PlatformMiscBuiltInDeviceOptions", {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}},
        {u"ConfigChangePrompt", {1, 1, 1, 1}, {1, 1, 1, 0}},
      };
      for (const Expected &Row : Rows) {
        std::vector<UINT8> Now = Get(Row.Name);
        EXPECT_TRUE((Now == Row.After) || (Refused && (Now == Row.Before))) << Zr::Host::Utf8(Row.Name);
      }
      EXPECT_TRUE(Refused || (Record[18] == 0));
    }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

}  // namespace
