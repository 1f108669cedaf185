/** @file
  Inventory choices (primary, subsystem ids) and the video-BIOS output
  choices of the three vendors.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "DisplayRules.h"

namespace {

using Zr::Host::FirmwareTest;

class OutputRulesTest : public FirmwareTest {};

ZR_VGA_CONTROLLER_RECORD Controller(UINT16 Vendor, UINT8 SlotKind)
{
  ZR_VGA_CONTROLLER_RECORD Record = {};
  Record.Present = 1;
  Record.VendorId = Vendor;
  Record.SlotKind = SlotKind;
  Record.RootPortDevice = 1;
  Record.RootPortFunction = 0;
  Record.RootPortNumber = ZR_ROOT_PORT_NONE;
  return Record;
}

TEST_F(OutputRulesTest, BusZeroControllerBecomesPrimary)
{
  Display::VgaTable Table = {};
  Table.Controllers[0] = Controller(0x10DE, ZR_SLOT_KIND_BEHIND_BRIDGE);
  Table.Controllers[1] = Controller(0x8086, ZR_SLOT_KIND_BUS0);
  Display::ChoosePrimary(Table);
  UINTN Index = 9;
  ASSERT_EQ(Display::FindPrimaryController(&Table, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
  Display::VgaTable Empty = {};
  Display::ChoosePrimary(Empty);
  EXPECT_EQ(Display::FindPrimaryController(&Empty, &Index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Display::FindPrimaryController(nullptr, &Index), EFI_INVALID_PARAMETER);
}

TEST_F(OutputRulesTest, SubsystemIdsOnAnIntelHost)
{
  ZR_BOARD_SUBSYSTEM_ID_PROTOCOL Ids = {};
  Ids.SubsystemVendorId = 0x103C;
  Ids.IdA = 0x1111;
  Ids.IdB = 0x2222;
  Ids.IdC = 0x3333;
  Display::SubsystemIdSet Distinct = Display::FormSubsystemIds(&Ids);
  EXPECT_TRUE(Distinct.Distinct);
  Ids.IdC = 0;
  Display::SubsystemIdSet Plain = Display::FormSubsystemIds(&Ids);
  EXPECT_FALSE(Plain.Distinct);
  EXPECT_FALSE(Display::FormSubsystemIds(nullptr).Distinct);

  struct Case {
    std::vector<ZR_VGA_CONTROLLER_RECORD> Records;
    const Display::SubsystemIdSet *Set;
    std::vector<UINT32> Expected;
  };
  auto I = Controller(0x8086, 0);
  auto D = Controller(0x1002, 1);
  auto N = Controller(0x10DE, 1);
  const Case Cases[] = {
    {{I}, &Distinct, {0x3333103C}},
    {{I}, &Plain, {0x1111103C}},
    {{I, N}, &Plain, {0x1111103C, 0x2222103C}},
    {{I, D}, &Distinct, {0x1111103C, 0x1111103C}},
    {{I, D, N}, &Distinct, {0, 0, 0}},
    {{N}, &Distinct, {0x2222103C}},
    {{D}, &Plain, {0x1111103C}},
    {{D, N}, &Plain, {0, 0}},
  };
  for (const Case &C : Cases) {
    Display::VgaTable Table = {};
    Table.HostBridgeIsIntel = 1;
    for (size_t i = 0; i < C.Records.size(); i++) {
      Table.Controllers[i] = C.Records[i];
    }
    Display::AssignSubsystemIdValues(Table, *C.Set);
    for (size_t i = 0; i < C.Expected.size(); i++) {
      EXPECT_EQ(UINT32(Table.Controllers[i].SubsystemIds), C.Expected[i]) << &C - Cases << " record " << i;
    }
  }
}

TEST_F(OutputRulesTest, IdBOverrideForTheNvidiaBoard)
{
  Display::VgaTable Table = {};
  Table.Controllers[0] = Controller(0x10DE, 1);
  EXPECT_TRUE(Display::NeedsIdBOverride(Table, 1, 0x7E1A00B7));
  EXPECT_FALSE(Display::NeedsIdBOverride(Table, 0, 0x7E1A00B7));
  EXPECT_FALSE(Display::NeedsIdBOverride(Table, 1, 0x7E1A00B6));
  Table.Controllers[1] = Controller(0x8086, 0);
  EXPECT_FALSE(Display::NeedsIdBOverride(Table, 1, 0x7E1A00B7)) << "not with the Intel controller";
}

TEST_F(OutputRulesTest, IntelOutputChoice)
{
  // Panel (0x08) and 0x04 attached, lid closed: 0x04 is set.
  UINT8 Attached = Display::IntelAttachedBits(0x0C, TRUE);
  EXPECT_EQ(Attached, BIT3);
  EXPECT_EQ(Display::IntelChosenMask(Attached), 0x04);
  EXPECT_EQ(Display::IntelChosenMask(Display::IntelAttachedBits(0x0C, FALSE)), 0x08) << "lid open: the panel";
  EXPECT_EQ(Display::IntelAttachedBits(0x02, FALSE), 0) << "mask 0x02 is never attached";
  EXPECT_EQ(Display::IntelChosenMask(0), 0);
  EXPECT_EQ(Display::IntelChildAdr(3), 0x80013332u);
}

TEST_F(OutputRulesTest, AmdPriorityAndChoice)
{
  Display::AmdPriority Priority = Display::BuildAmdPriority(0x0008);
  EXPECT_EQ(Priority.Slot[4], 0x0008);
  EXPECT_EQ(Priority.Slot[5], 0x0080);
  EXPECT_EQ(Priority.Slot[9], 0x0040);
  UINT16 Chosen = 0;
  UINT32 Sum = 0;
  EXPECT_TRUE(Display::SelectAmdOutput(Priority, FALSE, 0x0008, 0, &Chosen, &Sum));
  EXPECT_EQ(Chosen, 0x0008);
  EXPECT_TRUE(Display::SelectAmdOutput(Priority, TRUE, 0x0008, 0, &Chosen, &Sum));
  EXPECT_EQ(Chosen, 0x0008);
  EXPECT_FALSE(Display::SelectAmdOutput(Priority, TRUE, 0x0002, Sum, &Chosen, &Sum))
    << "panel only and the same priorities: nothing to set";
  Priority = Display::BuildAmdPriority(0x0402);
  EXPECT_EQ(Priority.Slot[0], 0x0400) << "0x0400 takes slot 0 after 0x0002";
}

TEST_F(OutputRulesTest, NvidiaTableHasThreeSlotsAKind)
{
  Display::NvidiaTable Table = Display::EmptyNvidiaTable();
  Table.Index[0] = 0;
  for (UINT8 n = 0; n < 3; n++) {
    EXPECT_TRUE(Display::AddNvidiaDisplay(Table, 6, static_cast<UINT8>(2 + n)));
  }
  EXPECT_FALSE(Display::AddNvidiaDisplay(Table, 6, 9)) << "a fourth display of a kind finds no slot";
  EXPECT_EQ(Table.Index[6], Display::kNvidiaNoDisplay) << "the kind-2 slots are untouched";
  EXPECT_TRUE(Display::AddNvidiaDisplay(Table, 2, 7));
  EXPECT_EQ(Display::ChooseNvidiaDisplay(Table, FALSE, 0xFFFF), 0) << "lid open: the panel";
  EXPECT_EQ(Display::ChooseNvidiaDisplay(Table, TRUE, 1u << 4), 4);
  EXPECT_EQ(Display::ChooseNvidiaDisplay(Table, TRUE, 1u << 7), 7);
  EXPECT_EQ(Display::ChooseNvidiaDisplay(Table, TRUE, 1u << 0), Display::kNvidiaNoDisplay)
    << "the panel is not a choice with the lid closed";
}

}  // namespace

namespace {

TEST_F(OutputRulesTest, SubsystemIdWritesNeedARegisterAndARootPort)
{
  Display::VgaTable Table = {};
  Table.Controllers[0] = Controller(0x8086, 0);  // Intel: never written here
  Table.Controllers[1] = Controller(0x10DE, 1);
  Table.Controllers[1].RootPortConfigBase = Display::ConfigBaseOf(0, 1, 0);
  Table.Controllers[1].ConfigBase = Display::ConfigBaseOf(1, 0, 0);
  Table.Controllers[1].SubsystemIdOffset = 0x40;
  Table.Controllers[1].SubsystemIds = 0x2222103C;
  Table.Controllers[2] = Controller(0x1234, 0);  // no subsystem-id register, no root port
  Table.Controllers[2].ConfigBase = Display::ConfigBaseOf(0, 1, 0);
  Display::RegisterWrite Writes[Display::kMaxRegisterWrites] = {};
  ASSERT_EQ(Display::PlanSubsystemIdWrites(Table, Writes), 3u);
  EXPECT_EQ(Writes[0].Address, 0xF0008019u);
  EXPECT_EQ(Writes[1].Address, 0xF000801Au);
  EXPECT_EQ(Writes[2].Address, 0xF0100040u);
  EXPECT_EQ(Writes[2].Value, 0x2222103Cu);
  for (const Display::RegisterWrite &Write : Writes) {
    if (Write.Width != 0) {
      EXPECT_NE(Write.Address, 0u);
      EXPECT_NE(Write.Address, UINT64(Table.Controllers[2].ConfigBase)) << "offset 0 of the other controller";
    }
  }
}

}  // namespace
