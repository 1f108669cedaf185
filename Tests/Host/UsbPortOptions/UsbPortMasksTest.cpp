/** @file
  Port enable words from the settings, the charging threshold, the
  implementation record and the device filter's rule.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>

#include "UsbPortOptions.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace UsbPorts;

class UsbPortMasksTest : public FirmwareTest {};

struct Config {
  UINT8 Bytes[sizeof(ZR_EX_USB_PORT_CONFIG)] = {};
  Zr::ByteView View() const { return Zr::ByteView(Bytes); }
  void Group(UINT8 G, UINT8 Enable, std::initializer_list<UINT8> Ports)
  {
    Bytes[ConfigOffset(G, 0)] = Enable;
    UINT8 P = 1;
    for (UINT8 On : Ports) {
      Bytes[ConfigOffset(G, P++)] = On;
    }
  }
};

TEST_F(UsbPortMasksTest, GroupWords)
{
  static_assert(sizeof(ZR_EX_USB_PORT_CONFIG) == 86, "ExUsbPortConfig");
  Config C;
  C.Group(1, 1, {1, 0, 1});
  C.Group(2, 0, {1, 1});
  C.Group(4, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const UINT8 Counts[kGroupCount] = {3, 2, 0, 10, 0, 0};
  GroupWord Words[kGroupCount] = {};
  ASSERT_EQ(ComputeGroupWords(C.View(), Counts, Words), 3u);  // a group without ports writes nothing
  EXPECT_EQ(Words[0].Group, 1);
  EXPECT_EQ(Words[0].Word, 0x002E);
  EXPECT_EQ(Words[1].Group, 2);
  EXPECT_EQ(Words[1].Word, 0x0004);  // the group switch gates its ports
  EXPECT_EQ(Words[2].Group, 4);
  EXPECT_EQ(Words[2].Word, 0x0FFE);  // ten ports: the tenth has no bit
}

TEST_F(UsbPortMasksTest, PortCountAboveTenStaysInItsGroup)
{
  Config C;
  C.Group(1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  C.Group(2, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});  // would be ports 11.. of group 1
  const UINT8 Counts[kGroupCount] = {0xFF, 0, 0, 0, 0, 0};
  GroupWord Words[kGroupCount] = {};
  ASSERT_EQ(ComputeGroupWords(C.View(), Counts, Words), 1u);
  EXPECT_EQ(Words[0].Word, 0x0006);

  // A short copy of the settings reads as ports off, never past its end.
  const UINT8 Short[2] = {0, 1};
  const UINT8 Front[kGroupCount] = {10, 0, 0, 0, 0, 0};
  ASSERT_EQ(ComputeGroupWords(Zr::ByteView(Short), Front, Words), 1u);
  EXPECT_EQ(Words[0].Word, 0x0006);
}

TEST_F(UsbPortMasksTest, RearOptionAndAllPortsWords)
{
  struct Case {
    UINT8 Option, Rear;
    UINT16 Status;
    BOOLEAN Written;
    UINT16 Word;
  };
  const Case Cases[] = {
    {1, 1, 0x0001, TRUE, 0x0003}, {1, 0, 0x0003, TRUE, 0x0001}, {0, 1, 0x0003, TRUE, 0x0001},
    {1, 1, 0x00F1, TRUE, 0x00F3}, {1, 1, 0x0002, FALSE, 0},
  };
  for (const Case &T : Cases) {
    Config C;
    C.Bytes[68] = T.Option;
    C.Bytes[ConfigOffset(kGroupRear, 0)] = T.Rear;
    UINT16 Word = 0;
    EXPECT_EQ(ComputeRearOptionWord(C.View(), T.Status, &Word), T.Written) << std::hex << T.Status;
    if (T.Written) {
      EXPECT_EQ(Word, T.Word) << std::hex << T.Status;
    }
  }
  Config C;
  EXPECT_EQ(ComputeAllPortsWord(C.View()), 0);
  C.Bytes[0] = 1;
  EXPECT_EQ(ComputeAllPortsWord(C.View()), 2);
}

TEST_F(UsbPortMasksTest, ChargingThreshold)
{
  Config C;
  C.Bytes[70] = 40;
  EXPECT_EQ(ChargingThreshold(C.View(), FALSE), 0xFF);
  C.Bytes[69] = 1;
  EXPECT_EQ(ChargingThreshold(C.View(), FALSE), 40);
  EXPECT_EQ(ChargingThreshold(C.View(), TRUE), 0xFF);
}

TEST_F(UsbPortMasksTest, ImplementationRecord)
{
  ImplementationInputs In = {kPerGroup, {3, 2, 0, 1, 0, 4}, 0x0003, {TRUE, FALSE, TRUE, FALSE, FALSE, TRUE}, FALSE};
  ZR_EX_USB_PORT_IMPLEMENTATION Record;
  std::memset(&Record, 0xEE, sizeof Record);
  BuildImplementationRecord(In, &Record);
  const UINT8 Expected[24] = {1, 3, 2, 0, 1, 0,    4,    0,    1,    1,    1,    0,
                              1, 0, 0, 1, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(&Record, Expected, sizeof Expected), 0);

  In.Implementation = kOneSwitch;
  std::memset(&Record, 0, sizeof Record);
  BuildImplementationRecord(In, &Record);
  EXPECT_EQ(Record.Implementation, 2);
  EXPECT_EQ(Record.PortCount[0], 0);  // counts only with per-group configuration
  EXPECT_EQ(Record.RearOptionPort, 0);

  In.AllPortsDisabled = TRUE;
  BuildImplementationRecord(In, &Record);
  const UINT8 Zeros[17] = {};
  EXPECT_EQ(std::memcmp(&Record, Zeros, sizeof Zeros), 0);
}

TEST_F(UsbPortMasksTest, DeviceFilter)
{
  struct Case {
    BOOLEAN LookupOk;
    UINTN Port;
    BOOLEAN Flagged, Allowed;
    UINT8 Class;
    BOOLEAN Restricted, Result;
  };
  const Case Cases[] = {
    {TRUE, 5, FALSE, FALSE, 3, FALSE, FALSE},  // a keyboard on a port that allows nothing
    {TRUE, 5, FALSE, FALSE, 9, FALSE, TRUE},   // a hub there is accepted
    {TRUE, 5, FALSE, TRUE, 8, FALSE, TRUE},
    {TRUE, 18, FALSE, FALSE, 8, FALSE, FALSE},  // the rear option port
    {TRUE, 8, FALSE, FALSE, 8, FALSE, TRUE},    // ports 8 and up are not filtered
    {TRUE, 24, FALSE, FALSE, 8, TRUE, TRUE},
    {FALSE, 2, FALSE, FALSE, 8, FALSE, TRUE},  // unknown device
    {FALSE, 2, TRUE, TRUE, 8, FALSE, TRUE},
    {TRUE, 2, TRUE, TRUE, 9, TRUE, FALSE},  // restricted and flagged, even a hub
    {TRUE, 2, FALSE, TRUE, 8, TRUE, TRUE},
  };
  for (UINTN Index = 0; Index < Zr::CountOf(Cases); Index++) {
    const Case &T = Cases[Index];
    EXPECT_EQ(FilterAllows(T.LookupOk, T.Port, T.Flagged, T.Allowed, T.Class, T.Restricted), T.Result) << Index;
  }
  EXPECT_EQ(ApplyMode(FALSE, FALSE), 0);
  EXPECT_EQ(ApplyMode(TRUE, FALSE), 2);
  EXPECT_EQ(ApplyMode(TRUE, TRUE), 1);
  EXPECT_EQ(ApplyMode(FALSE, TRUE), 1);
}

}  // namespace
