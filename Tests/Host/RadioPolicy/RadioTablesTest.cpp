/** @file
  Module kinds, slot modules, straps, factory flags and root-port rows.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "RadioPolicy.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Radio;

class RadioTablesTest : public FirmwareTest {};

TEST_F(RadioTablesTest, WlanModuleKinds)
{
  struct Case {
    UINT32 VidDid;
    UINT32 SubsystemId;
    BOOLEAN Known;
    UINT32 BluetoothOnModule;
    UINT32 LedByDriver;
  };
  const Case Cases[] = {
    {0x02F08086, 0x00708086, TRUE, 1, 1},                                          // combined module, first row
    {0x06F08086, 0x00348086, TRUE, 1, 1},                                          // last of the 6 x 3 block
    {0x27238086, 0x00848086, TRUE, 0, 1},  {0x24F38086, 0x01308086, TRUE, 0, 0},   // driver leaves the LED line alone
    {0x095A8086, 0x50908086, TRUE, 0, 0},  {0x095A8086, 0x50108086, TRUE, 0, 1},   // listed twice: the first row counts
    {0xC82210EC, 0x85F77E1A, TRUE, 0, 1},                                          // last row
    {0xB72310EC, 0x804D7E1A, TRUE, 0, 1},  {0xB72310EC, 0x804D8086, FALSE, 0, 0},  // wrong subsystem vendor
    {0x02F08086, 0x00718086, FALSE, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFF, FALSE, 0, 0},
  };
  for (const Case &C : Cases) {
    const WirelessModuleRow *Row = FindWirelessModule(C.VidDid, C.SubsystemId);
    ASSERT_EQ(Row != nullptr, C.Known) << std::hex << C.VidDid << ":" << C.SubsystemId;
    if (Row != nullptr) {
      EXPECT_EQ(Row->BluetoothOnModule, C.BluetoothOnModule) << std::hex << C.VidDid << ":" << C.SubsystemId;
      EXPECT_EQ(Row->LedByDriver, C.LedByDriver) << std::hex << C.VidDid << ":" << C.SubsystemId;
    }
  }
}

TEST_F(RadioTablesTest, UnreadColumnsAsStored)
{
  auto Rows = WirelessModules();
  ASSERT_EQ(Rows.Size(), 73u);
  for (UINTN Index = 0; Index < Rows.Size(); Index++) {
    const WirelessModuleRow &Row = Rows[Index];
    BOOLEAN Intel = (Row.VidDid & 0xFFFF) == 0x8086;
    EXPECT_EQ(Row.Unread[0], 2u);
    EXPECT_EQ(Row.Unread[1], (Intel || (Index == Rows.Size() - 1)) ? 1u : 0u) << Index;
    EXPECT_EQ(Row.Unread[2], 0u);
  }
}

TEST_F(RadioTablesTest, SlotModulesByPlatformAndBus)
{
  struct Case {
    UINT32 PlatformId;
    UINT8 Bus;
    UINT32 UsbId, PciVidDid, PciSubsystemId;
    BOOLEAN Supported;
    UINT32 Action, Variant;
  };
  const Case Cases[] = {
    {0x7E1A00B6, kWwanBusUsb, 0xA31D5C2D, 0, 0, TRUE, kWwanGpsCombo, 1},
    {0x7E1A00B5, kWwanBusPcie, 0, 0x73608086, 0, TRUE, kWwanGpsCombo, 1},
    {0x7E1A00B5, kWwanBusPcie, 0, 0x12345678, 0x83377E1A, TRUE, kWwanGpsCombo, 1},  // subsystem id alone
    {0x7E1A00B6, kWwanBusPcie, 0, 0x75608086, 0x85077E1A, TRUE, kWwanGpsCombo, 1},
    {0x7E1A00B6, kWwanBusUsb, 0x12345678, 0x73608086, 0x83377E1A, FALSE, kWwanGpsCombo, 0},   // PCI ids on USB
    {0x7E1A00B6, kWwanBusPcie, 0xA31D5C2D, 0x11118086, 0x22227E1A, FALSE, kWwanGpsCombo, 0},  // a USB id on PCIe
    {0x7E1A00B6, 3, 0xA31D5C2D, 0x73608086, 0x83377E1A, FALSE, kWwanGpsCombo, 0},
    {0x7E1A00B7, kWwanBusUsb, 0xA31D5C2D, 0, 0, FALSE, kWwanGpsCombo, 0},  // unlisted platform
  };
  for (const Case &C : Cases) {
    WwanMatch Match = MatchWwanModule(C.PlatformId, C.Bus, C.UsbId, C.PciVidDid, C.PciSubsystemId);
    EXPECT_EQ(Match.Supported, C.Supported) << std::hex << C.PlatformId << " bus " << unsigned(C.Bus);
    EXPECT_EQ(Match.Action, C.Action);
    EXPECT_EQ(Match.Variant, C.Variant);
  }
}

TEST_F(RadioTablesTest, UnsupportedWwanBuilds)
{
  for (UINT16 Build : {1, 45, 89, 91, 92, 95}) {
    EXPECT_TRUE(IsUnsupportedWwanBuild(Build)) << Build;
  }
  for (UINT16 Build : {0, 90, 93, 94, 96, 400}) {
    EXPECT_FALSE(IsUnsupportedWwanBuild(Build)) << Build;
  }
}

TEST_F(RadioTablesTest, SlotStraps)
{
  struct Case {
    UINT32 P3_16, P6_1, P6_2;
    SlotStrap Strap;
  };
  const Case Cases[] = {
    {1, 1, 0, SlotStrap::Rfid}, {0, 0, 0, SlotStrap::Tile}, {1, 1, 1, SlotStrap::None}, {0, 1, 0, SlotStrap::None},
    {1, 0, 0, SlotStrap::None}, {0, 0, 1, SlotStrap::None}, {2, 1, 0, SlotStrap::None},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(DecodeSlotStraps(C.P3_16, C.P6_1, C.P6_2), C.Strap) << C.P3_16 << C.P6_1 << C.P6_2;
  }
}

TEST_F(RadioTablesTest, BluetoothFactoryFlags)
{
  UINT8 Factory[26] = {};
  UINT8 FactoryBt[26] = {};
  FactoryBt[12] = 1;
  const UINT8 Off[1] = {0};
  const UINT8 On[1] = {1};
  Zr::ByteView None;
  struct Case {
    Zr::ByteView Factory, UsbPorts, WirelessDev;
    BOOLEAN OnModule;
    BOOLEAN Disabled;
  };
  const Case Cases[] = {
    {Zr::ByteView(Factory), Zr::ByteView(Off), Zr::ByteView(Off), TRUE, FALSE},
    {Zr::ByteView(FactoryBt), Zr::ByteView(Off), Zr::ByteView(Off), FALSE, TRUE},
    {Zr::ByteView(Factory), Zr::ByteView(On), Zr::ByteView(Off), FALSE, TRUE},
    {Zr::ByteView(Factory), Zr::ByteView(Off), Zr::ByteView(On), TRUE, TRUE},
    {Zr::ByteView(Factory), Zr::ByteView(Off), Zr::ByteView(On), FALSE, FALSE},      // separate module
    {Zr::ByteView(FactoryBt), None, Zr::ByteView(Off), FALSE, FALSE},                // one unreadable
    {Zr::ByteView(FactoryBt, 12), Zr::ByteView(On), Zr::ByteView(On), TRUE, FALSE},  // too short for byte 12
  };
  for (UINTN Index = 0; Index < Zr::CountOf(Cases); Index++) {
    const Case &C = Cases[Index];
    EXPECT_EQ(BluetoothFactoryDisabled(C.Factory, C.UsbPorts, C.WirelessDev, C.OnModule), C.Disabled) << Index;
  }
  EXPECT_FALSE(FactoryFlagSet(None));
  EXPECT_FALSE(FactoryFlagSet(Zr::ByteView(Off)));
  EXPECT_TRUE(FactoryFlagSet(Zr::ByteView(On)));
}

TEST_F(RadioTablesTest, RootPortRowsAndFunctions)
{
  RootPortRow Row = {};
  ASSERT_TRUE(FindRootPortRow(kWlanRootPortIndex, TRUE, &Row));
  EXPECT_EQ(Row.Device, 0x1C);
  EXPECT_EQ(Row.PortId, 0x81);
  // Index 7 is the fourth port of its row: bits 12..14.
  EXPECT_EQ(RootPortFunction(kWlanRootPortIndex, Row, 0x0000B000), 3);
  EXPECT_EQ(RootPortFunction(kWwanRootPortIndex, Row, 0x00000700), 7);
  EXPECT_TRUE(FindRootPortRow(15, TRUE, &Row));
  EXPECT_FALSE(FindRootPortRow(16, TRUE, &Row));
  ASSERT_TRUE(FindRootPortRow(23, FALSE, &Row));
  EXPECT_EQ(Row.PortId, 0x85);
  EXPECT_FALSE(FindRootPortRow(24, FALSE, &Row));
}

}  // namespace
