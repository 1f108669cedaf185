/** @file
  SMBIOS data per platform: ports, slots and memory locators.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "SmbiosTables.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace BoardData;

std::vector<std::string> ExternalNames(const SmbiosBoardData &Data)
{
  std::vector<std::string> Names;
  for (UINTN Index = 0; Index < Data.PortCount; Index++) {
    Names.emplace_back(Data.Ports[Index]->ExternalReference);
  }
  return Names;
}

class SmbiosTablesTest : public FirmwareTest {};

TEST_F(SmbiosTablesTest, PortsAndSlotsPerPlatform)
{
  struct Case {
    UINT32 PlatformId;
    BOOLEAN DisplayPortFirst;
    UINTN Ports;
    const char *First;
    UINTN Slots;
    UINT16 FirstSlotId;
  };
  const Case Cases[] = {
    {0x7E1A00B5, FALSE, 15, "HDMI", 6, 1},
    {0x7E1A00B6, TRUE, 16, "HDMI", 6, 1},
    {0x7E1A00B7, FALSE, 8, "HDMI", 1, 1},
    {0x7E1A00B7, TRUE, 8, "DisplayPort", 1, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << std::hex << C.PlatformId << " DP first " << int(C.DisplayPortFirst));
    SmbiosBoardData Data = SmbiosDataFor(C.PlatformId, C.DisplayPortFirst);
    EXPECT_EQ(Data.PortCount, C.Ports);
    ASSERT_GT(Data.PortCount, 0u);
    EXPECT_EQ(ExternalNames(Data).front(), C.First);
    EXPECT_EQ(ExternalNames(Data).back(), "CPU fan");
    EXPECT_EQ(Data.SlotCount, C.Slots);
    EXPECT_EQ(Data.Slots[0]->SlotId, C.FirstSlotId);
    EXPECT_NE(Data.DeviceLocators, nullptr);
    EXPECT_NE(Data.BankLocators, nullptr);
  }
}

TEST_F(SmbiosTablesTest, ThirdBoardCarriesItsOwnRows)
{
  SmbiosBoardData Data = SmbiosDataFor(0x7E1A00B7, FALSE);
  EXPECT_EQ(ExternalNames(Data), (std::vector<std::string>{"HDMI", "Thubderbolt1", "Thubderbolt2", "Left Headset",
                                                           "Left USB 3.0 Port 1", "SSD1", "Main power", "CPU fan"}));
  EXPECT_STREQ(Data.Slots[0]->Designation, "PCIe-9");
  EXPECT_EQ(Data.Slots[0]->DeviceFunction, 0xE8);
  // The packed entries are read field by field into aligned locals.
  const char *First = Data.DeviceLocators[0].Text;
  const char *Second = Data.DeviceLocators[1].Text;
  EXPECT_STREQ(First, "Bottom-Slot 1(left)");
  EXPECT_EQ(Second, nullptr);
  EXPECT_EQ(Data.DeviceLocators[2].Instance, 1);
  EXPECT_STREQ(Data.BankLocators[3], "ChannelB");
}

TEST_F(SmbiosTablesTest, OtherPlatformsAddNoBoardRows)
{
  SmbiosBoardData Data = SmbiosDataFor(0x12345678, TRUE);
  EXPECT_EQ(Data.PortCount, 0u);
  EXPECT_EQ(Data.SlotCount, 0u);
  EXPECT_EQ(Data.DeviceLocators, nullptr);
  EXPECT_STREQ(ProductFamilyFor(0x12345678), "7E1A_4420QL");
  EXPECT_STREQ(ProductFamilyFor(0x7E1A00B5), "7E1A_4420QL ZR Torvik");
}

TEST_F(SmbiosTablesTest, SlotAndDeviceTemplatesFollowTheSmbiosLayout)
{
  SmbiosBoardData Data = SmbiosDataFor(0x7E1A00B6, FALSE);
  const ZR_SMBIOS_SLOT_TEMPLATE &Second = *Data.Slots[1];
  EXPECT_STREQ(Second.Designation, "PCIe-8");
  EXPECT_EQ(Second.SlotType, 0xB2);
  EXPECT_EQ(Second.CurrentUsage, 0x05);
  EXPECT_EQ(Second.SlotLength, 0x04);
  EXPECT_EQ(Second.Characteristics1, 0x04);
  EXPECT_EQ(Second.Characteristics2, 0x05);
  EXPECT_EQ(Second.DeviceFunction, 0xA3);
  EXPECT_STREQ(kOnboardGraphics.ReferenceDesignation, "Onboard IGD");
  EXPECT_EQ(kOnboardGraphics.DeviceType, 0x83);
  EXPECT_EQ(kOnboardGraphics.DeviceFunction, 0x10);
}

}  // namespace
