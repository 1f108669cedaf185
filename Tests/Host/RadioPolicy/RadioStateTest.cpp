/** @file
  The radio state rule, the bank-0 checksum, the radio device table in the
  shared area and the identity record.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>

#include "RadioPolicy.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Radio;

class RadioStateTest : public FirmwareTest {};

TEST_F(RadioStateTest, StateRule)
{
  struct Case {
    UINT8 Byte;
    BOOLEAN UserOn;
    UINT8 Expected;
  };
  const Case Cases[] = {
    {0x00, TRUE, 0x0F},  {0x00, FALSE, 0x0A}, {0x0A, TRUE, 0x0F},
    {0x0F, FALSE, 0x0A}, {0x0C, TRUE, 0x0C},  // bit 1 cleared by another agent: stays off
    {0x06, TRUE, 0x06},                       // bit 3 cleared
    {0x1E, TRUE, 0x1E},                       // a stray module flag keeps a plain radio off
    {0xEA, TRUE, 0xEF},                       // upper bits are kept
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(ComputeRadioState(C.Byte, C.UserOn), C.Expected) << std::hex << unsigned(C.Byte) << " " << C.UserOn;
  }
  EXPECT_EQ(ComputeFlaggedRadioState(0x0F, TRUE, 1), 0x1E);
  EXPECT_EQ(ComputeFlaggedRadioState(0x1E, TRUE, 0), 0x0F);
}

TEST_F(RadioStateTest, WwanAndGpsStates)
{
  WwanFlags Flags = {};
  EXPECT_EQ(ComputeWwanState(0, TRUE, 0, &Flags), 0x0F);
  EXPECT_FALSE(Flags.WwanOff || Flags.PowerSequenceNeeded);
  EXPECT_EQ(ComputeWwanState(0, FALSE, 0, &Flags), 0x0A);
  EXPECT_TRUE(Flags.WwanOff && Flags.PowerSequenceNeeded);
  Flags = {};
  EXPECT_EQ(ComputeWwanState(0x0F, TRUE, 1, &Flags), 0x1E);  // the module flag keeps it off
  EXPECT_TRUE(Flags.PowerSequenceNeeded);
  EXPECT_FALSE(Flags.WwanOff);

  ZR_WIRELESS_DEVS Devs = {};
  struct Case {
    UINT8 Wwan, Gps, Flag;
    UINT32 Action, Variant;
    UINT8 Byte, Expected;
    BOOLEAN WwanOff, Sequence;
  };
  const Case Cases[] = {
    {1, 0, 0, kWwanGpsCombo, 1, 0, 0x0F, FALSE, FALSE},  // tied to WWAN; a fresh GPS byte is 0x0E
    {0, 1, 0, kWwanGpsCombo, 1, 0, 0x0A, TRUE, TRUE},
    {0, 1, 0, kWwanGpsCombo, kGpsOwnEnableVariant, 0, 0x0F, FALSE, FALSE},
    {1, 0, 0, kWwanGpsCombo, kGpsOwnEnableVariant, 0x0F, 0x0A, TRUE, TRUE},
    {0, 0, 0, kGpsOnly, 0, 0, 0x0A, TRUE, TRUE},
    {0, 1, 0, kGpsOnly, 0, 0, 0x0F, FALSE, FALSE},
    {0, 1, 1, kGpsOnly, 0, 0, 0x1E, TRUE, TRUE},        // the flag keeps the radio off
    {0, 0, 0, kWwanOnly, 0, 0x0F, 0x0F, FALSE, FALSE},  // another action keeps bit 2
  };
  for (const Case &C : Cases) {
    Devs.Wwan = C.Wwan;
    Devs.Gps = C.Gps;
    Flags = {TRUE, TRUE};
    EXPECT_EQ(ComputeGpsState(C.Byte, Devs, C.Flag, C.Action, C.Variant, &Flags), C.Expected)
      << "action " << C.Action << " variant " << C.Variant << " wwan " << unsigned(C.Wwan) << " gps "
      << unsigned(C.Gps);
    EXPECT_EQ(Flags.WwanOff, C.WwanOff) << "action " << C.Action;
    EXPECT_EQ(Flags.PowerSequenceNeeded, C.Sequence) << "action " << C.Action;
  }
}

TEST_F(RadioStateTest, ChecksumRanges)
{
  struct Case {
    UINT8 Index;
    BOOLEAN Refreshes;
    UINT8 First, Last;
  };
  const Case Cases[] = {
    {0x53, TRUE, 0x40, 0x6E}, {0x49, TRUE, 0x40, 0x6E}, {0x40, TRUE, 0x40, 0x6E}, {0x6D, TRUE, 0x40, 0x6E},
    {0x10, TRUE, 0x10, 0x2E}, {0x2D, TRUE, 0x10, 0x2E}, {0x30, FALSE, 0, 0},      {0x6E, FALSE, 0, 0},
    {0x0A, FALSE, 0, 0},      {0x3F, FALSE, 0, 0},
  };
  for (const Case &C : Cases) {
    UINT8 First = 0, Last = 0;
    EXPECT_EQ(Bank0ChecksumRange(C.Index, &First, &Last), C.Refreshes) << std::hex << unsigned(C.Index);
    if (C.Refreshes) {
      EXPECT_EQ(First, C.First);
      EXPECT_EQ(Last, C.Last);
    }
  }
  UINT8 Bank[0x2E] = {};
  std::memset(Bank, 0xFF, sizeof Bank);
  EXPECT_EQ(Bank0Checksum(Zr::ByteView(Bank)), 0x2E * 0xFF);
  EXPECT_EQ(Bank0Checksum(Zr::ByteView()), 0);
}

struct AreaFixture {
  UINT8 Bytes[256] = {};
  UINT8 Sequence = 0;
  RadioDeviceTable Table{Zr::MutableByteView(Bytes), &Sequence};
};

TEST_F(RadioStateTest, TableAddsLinksAndFills)
{
  AreaFixture A;
  RadioDeviceEntry *Wlan = nullptr;
  const UINT16 WlanIds[4] = {0x8086, 0x2723, 0x8086, 0x0084};
  ASSERT_EQ(A.Table.Add(kKindWlan, 0, 0, WlanIds, 0x84, &Wlan), EFI_SUCCESS);
  EXPECT_EQ(A.Bytes[Area::kCount], 1);
  EXPECT_EQ(A.Bytes[Area::kIndexBytes], 0x80);  // no partner function: not linked
  EXPECT_EQ(Wlan->Sequence, 0);

  RadioDeviceEntry *Wwan = nullptr;
  const UINT16 WwanIds[4] = {0x5C2D, 0xA31D, 0x5C2D, 0xA31D};
  ASSERT_EQ(A.Table.Add(kKindWwan, 2, 1, WwanIds, 0, &Wwan), EFI_SUCCESS);
  RadioDeviceEntry *Gps = nullptr;
  ASSERT_EQ(A.Table.Add(kKindGps, 3, 1, WwanIds, kKindWwan, &Gps), EFI_SUCCESS);
  EXPECT_EQ(A.Bytes[Area::kIndexBytes + kKindGps - 1], 0xC2);  // entry 2, linked
  EXPECT_EQ(Gps->Sequence, Wwan->Sequence);
  EXPECT_EQ(A.Sequence, 2);

  // A link that asks for a linked partner fails against the unlinked WLAN entry.
  RadioDeviceEntry *Bt = nullptr;
  const UINT16 BtIds[4] = {0x8087, 0x0AAA, 0, 0};
  ASSERT_EQ(A.Table.Add(kKindBluetooth, 1, 1, BtIds, kLinkOnlyToLinked | kKindWlan, &Bt), EFI_SUCCESS);
  EXPECT_EQ(A.Bytes[Area::kIndexBytes + kKindBluetooth - 1], 0x83);
  EXPECT_EQ(Bt->Sequence, 2);

  // An existing entry keeps its sequence and its ids where zeros are given.
  const UINT16 Partial[4] = {0, 0x0BBB, 0, 0};
  RadioDeviceEntry *Again = nullptr;
  ASSERT_EQ(A.Table.Add(kKindBluetooth, 1, 1, Partial, 0, &Again), EFI_SUCCESS);
  EXPECT_EQ(Again, Bt);
  EXPECT_EQ(Bt->Id[0], 0x8087);
  EXPECT_EQ(Bt->Id[1], 0x0BBB);
  EXPECT_EQ(A.Bytes[Area::kCount], 4);

  UINT32 VidDid = 0, Subsystem = 0;
  ASSERT_EQ(A.Table.WlanIds(&VidDid, &Subsystem), EFI_SUCCESS);
  EXPECT_EQ(VidDid, 0x27238086u);
  EXPECT_EQ(Subsystem, 0x00848086u);
}

TEST_F(RadioStateTest, SeventhKindRefusedTableUnchanged)
{
  AreaFixture A;
  const UINT16 Ids[4] = {1, 2, 3, 4};
  // Kinds 4 and 6 are allocated here by hand, as another producer would.
  for (UINT8 Kind : {kKindWlan, kKindBluetooth, kKindWwan, kKindWlanPartner, kKindGps}) {
    ASSERT_EQ(A.Table.Add(Kind, 0, 0, Ids, 0, nullptr), EFI_SUCCESS);
  }
  A.Bytes[Area::kCount] = 6;
  UINT8 Before[256];
  std::memcpy(Before, A.Bytes, sizeof Before);
  EXPECT_EQ(A.Table.Add(kKindWiGig, 0, 0, Ids, 0, nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(std::memcmp(Before, A.Bytes, sizeof Before), 0);
  // A count beyond six in the shared area is full too, never a seventh slot.
  A.Bytes[Area::kCount] = 0x3F;
  EXPECT_EQ(A.Table.Add(kKindWiGig, 0, 0, Ids, 0, nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(A.Table.Add(0, 0, 0, Ids, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(A.Table.Add(7, 0, 0, Ids, 0, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(RadioStateTest, IndexBeyondSixEntriesNotFollowed)
{
  AreaFixture A;
  RadioDeviceEntry *Entry = nullptr;
  UINT8 *Index = nullptr;
  for (UINT8 Value : {0x00, 0x3F, 0x46, 0x7F, 0xBF, 0xFF}) {
    A.Bytes[Area::kIndexBytes + kKindWiGig - 1] = Value;
    EXPECT_EQ(A.Table.Find(kKindWiGig, &Entry, &Index), EFI_INVALID_PARAMETER) << std::hex << unsigned(Value);
    EXPECT_EQ(Index, &A.Bytes[Area::kIndexBytes + kKindWiGig - 1]);
  }
  A.Bytes[Area::kIndexBytes + kKindWiGig - 1] = 0x45;
  ASSERT_EQ(A.Table.Find(kKindWiGig, &Entry), EFI_SUCCESS);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(Entry), &A.Bytes[Area::kEntries + 5 * 16]);

  // A small area is not used at all.
  UINT8 Small[100] = {};
  UINT8 Sequence = 0;
  RadioDeviceTable Tiny(Zr::MutableByteView(Small), &Sequence);
  const UINT16 Ids[4] = {1, 2, 3, 4};
  EXPECT_FALSE(Tiny.Usable());
  EXPECT_EQ(Tiny.Add(kKindWlan, 0, 0, Ids, 0, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(RadioStateTest, WwanRecordByAction)
{
  struct Case {
    UINT8 Action;
    UINT8 WwanOnly, GpsOnly, Combo, Tile, Bus;
    UINT32 Id1, Alternate, Id2, Id3;
    UINT8 EcD7;
  };
  const UINT32 A = 0xA31D5C2D, B = 0x73608086, C = 0x83377E1A;
  const Case Cases[] = {
    {kWwanGpsCombo, 0, 0, 1, 0, 1, A, A, B, C, 0xF7},    {kWwanOnly, 1, 0, 0, 0, 1, A, 0, B, C, 0xF7},
    {kGpsOnly, 0, 1, 0, 0, 1, 0, A, 0, 0, 0xF7},         {kRfidTag, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7},
    {kNoModule, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7},        {kTileModule, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF},
    {kFactoryDisabled, 0, 0, 0, 0, 0, 0, 0, B, C, 0xF7},  // ids 2 and 3 kept as passed
  };
  for (const Case &T : Cases) {
    ZR_WIRELESS_DEV_ID Record;
    std::memset(&Record, 0x5A, sizeof Record);
    UINT8 EcD7 = 0xFF;
    RecordWwan(&Record, T.Action, 1, A, B, C, &EcD7);
    EXPECT_EQ(+Record.WwanOnly, T.WwanOnly) << unsigned(T.Action);
    EXPECT_EQ(+Record.GpsOnly, T.GpsOnly) << unsigned(T.Action);
    EXPECT_EQ(+Record.WwanGpsCombo, T.Combo) << unsigned(T.Action);
    EXPECT_EQ(+Record.TileModule, T.Tile) << unsigned(T.Action);
    EXPECT_EQ(+Record.WwanBus, T.Bus) << unsigned(T.Action);
    EXPECT_EQ(+Record.WwanId1, T.Id1) << unsigned(T.Action);
    EXPECT_EQ(+Record.WwanAlternateId, T.Alternate) << unsigned(T.Action);
    EXPECT_EQ(+Record.WwanId2, T.Id2) << unsigned(T.Action);
    EXPECT_EQ(+Record.WwanId3, T.Id3) << unsigned(T.Action);
    EXPECT_EQ(EcD7, T.EcD7) << unsigned(T.Action);
    // Bytes that are not the record's are written back as they were read.
    EXPECT_EQ(+Record.BluetoothUsbId, 0x5A5A5A5Au);
    EXPECT_EQ(Record.Reserved38[12], 0x5A);
  }
}

TEST_F(RadioStateTest, BluetoothRecord)
{
  ZR_WIRELESS_DEV_ID Record = {};
  EXPECT_FALSE(RecordBluetooth(&Record, kBluetoothFound, 0x0AAA8087, 0x02F08086, 0x00708086));
  EXPECT_EQ(+Record.BluetoothKind, kBluetoothOnWlan);
  EXPECT_EQ(+Record.BluetoothPresent, 1);
  EXPECT_EQ(+Record.BluetoothUsbId, 0x0AAA8087u);

  EXPECT_TRUE(RecordBluetooth(&Record, kBluetoothNone, 0x1234, 0x27238086, 0x00848086));
  EXPECT_EQ(+Record.BluetoothKind, kBluetoothSeparate);
  EXPECT_EQ(+Record.BluetoothPresent, 0);
  EXPECT_EQ(+Record.BluetoothUsbId, 0u);
  EXPECT_EQ(+Record.WlanId, 0x27238086u);

  EXPECT_FALSE(RecordBluetooth(&Record, kBluetoothFactoryDisabled, 0, 0x02F08086, 0x00708086));
  EXPECT_EQ(+Record.BluetoothKind, kBluetoothSeparate);
  EXPECT_EQ(+Record.BluetoothPresent, 1);
}

}  // namespace
