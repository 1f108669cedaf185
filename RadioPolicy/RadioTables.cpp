/** @file
  The known WLAN modules, the WWAN slot modules per platform, the slot
  straps and the factory flags that switch radios off.
**/

#include "RadioPolicy.h"

namespace Radio {
namespace {

constexpr UINT32 kIntel = 0x8086;
constexpr UINT32 kRealtek = 0x10EC;
constexpr UINT32 kRealtekSubsystemVendor = 0x7E1A;

constexpr WirelessModuleRow IntelRow(UINT32 Device, UINT32 Subsystem, UINT32 BluetoothOnModule, UINT32 LedByDriver)
{
  return {kIntel | (Device << 16), kIntel | (Subsystem << 16), {2, 1, 0}, BluetoothOnModule, LedByDriver};
}

constexpr WirelessModuleRow RealtekRow(UINT32 Device, UINT32 Subsystem, UINT32 LastColumn = 0)
{
  return {kRealtek | (Device << 16), kRealtekSubsystemVendor | (Subsystem << 16), {2, LastColumn, 0}, 0, 1};
}

constexpr WirelessModuleRow kWirelessModules[] = {
  IntelRow(0x02F0, 0x0070, 1, 1), IntelRow(0x34F0, 0x0070, 1, 1), IntelRow(0x3DF0, 0x0070, 1, 1),
  IntelRow(0x06F0, 0x0070, 1, 1), IntelRow(0x02F0, 0x0074, 1, 1), IntelRow(0x34F0, 0x0074, 1, 1),
  IntelRow(0x3DF0, 0x0074, 1, 1), IntelRow(0x06F0, 0x0074, 1, 1),

  IntelRow(0x2723, 0x0088, 0, 1), IntelRow(0x2723, 0x008C, 0, 1), IntelRow(0x2723, 0x0080, 0, 1),
  IntelRow(0x2723, 0x0084, 0, 1),

  IntelRow(0x9DF0, 0x0064, 1, 1), IntelRow(0xA370, 0x0064, 1, 1), IntelRow(0x31DC, 0x0064, 1, 1),
  IntelRow(0x34F0, 0x0064, 1, 1), IntelRow(0x02F0, 0x0064, 1, 1), IntelRow(0x06F0, 0x0064, 1, 1),
  IntelRow(0x9DF0, 0x0030, 1, 1), IntelRow(0xA370, 0x0030, 1, 1), IntelRow(0x31DC, 0x0030, 1, 1),
  IntelRow(0x34F0, 0x0030, 1, 1), IntelRow(0x02F0, 0x0030, 1, 1), IntelRow(0x06F0, 0x0030, 1, 1),
  IntelRow(0x9DF0, 0x0034, 1, 1), IntelRow(0xA370, 0x0034, 1, 1), IntelRow(0x31DC, 0x0034, 1, 1),
  IntelRow(0x34F0, 0x0034, 1, 1), IntelRow(0x02F0, 0x0034, 1, 1), IntelRow(0x06F0, 0x0034, 1, 1),

  IntelRow(0x2526, 0x0010, 0, 1), IntelRow(0x2526, 0x0014, 0, 1), IntelRow(0x271B, 0x0014, 0, 1),
  IntelRow(0x24FD, 0x0010, 0, 1), IntelRow(0x24FD, 0x1010, 0, 1), IntelRow(0x24FD, 0x8010, 0, 1),
  IntelRow(0x24FD, 0x9010, 0, 1), IntelRow(0x095A, 0x5010, 0, 1), IntelRow(0x24FB, 0x2110, 0, 1),
  IntelRow(0x3165, 0x8110, 0, 1),

  IntelRow(0x24F3, 0x0010, 0, 0), IntelRow(0x24F3, 0x1010, 0, 0), IntelRow(0x24F3, 0x0130, 0, 0),
  IntelRow(0x24F3, 0x0010, 0, 0), IntelRow(0x24F3, 0x1010, 0, 0), IntelRow(0x24F3, 0x8010, 0, 0),
  IntelRow(0x24F3, 0x9010, 0, 0),

  IntelRow(0x3165, 0x4010, 0, 1), IntelRow(0x095A, 0x5090, 0, 0), IntelRow(0x093C, 0x0190, 0, 0),

  IntelRow(0x095A, 0x5010, 0, 1), IntelRow(0x095A, 0x5012, 0, 1), IntelRow(0x095A, 0x5000, 0, 1),
  IntelRow(0x095A, 0x5002, 0, 1), IntelRow(0x095A, 0x8070, 0, 1), IntelRow(0x095A, 0x9010, 0, 1),

  RealtekRow(0x8171, 0x1467),     RealtekRow(0x8176, 0x1629),     RealtekRow(0x8179, 0x197D),
  RealtekRow(0xB723, 0x21FD),     RealtekRow(0xB723, 0x2231),     RealtekRow(0xB723, 0x804C),
  RealtekRow(0x8179, 0x804B),     RealtekRow(0xB723, 0x804D),     RealtekRow(0xB723, 0x81C1),
  RealtekRow(0xB723, 0x8167),     RealtekRow(0x8179, 0x81BF),     RealtekRow(0xB822, 0x831B),
  RealtekRow(0xB822, 0x840B),     RealtekRow(0xC821, 0x831A),     RealtekRow(0xD723, 0x8319),
  RealtekRow(0x8179, 0x8317),     RealtekRow(0xC822, 0x85F7, 1),
};
static_assert(Zr::CountOf(kWirelessModules) == 73, "73 known WLAN modules");

constexpr WwanModuleEntry kSlotModules[] = {
  {0xA31D5C2D, 0, 0, {0, 0, 2}, kWwanGpsCombo, 1},
  {0, 0x73608086, 0x83377E1A, {4, 1, 3}, kWwanGpsCombo, 1},
  {0, 0x75608086, 0x85077E1A, {4, 1, 3}, kWwanGpsCombo, 1},
};

struct WwanPlatformRow {
  UINT32 PlatformId;
  CONST WwanModuleEntry *Entries;
  UINT8 Count;
};

constexpr WwanPlatformRow kWwanPlatforms[] = {
  {0x7E1A00B5, kSlotModules, static_cast<UINT8>(Zr::CountOf(kSlotModules))},
  {0x7E1A00B6, kSlotModules, static_cast<UINT8>(Zr::CountOf(kSlotModules))},
};

constexpr UINT16 kUnsupportedWwanBuilds[] = {91, 92, 95};

BOOLEAN EntryMatches(CONST WwanModuleEntry &Entry, UINT8 Bus, UINT32 UsbId, UINT32 PciVidDid, UINT32 PciSubsystemId)
{
  switch (Bus) {
  case kWwanBusUsb: return Entry.UsbId == UsbId;
  case kWwanBusPcie: return (Entry.PciVidDid == PciVidDid) || (Entry.PciSubsystemId == PciSubsystemId);
  default: return FALSE;
  }
}

}  // namespace

Zr::Span<CONST WirelessModuleRow> WirelessModules()
{
  return Zr::Span<CONST WirelessModuleRow>(kWirelessModules, Zr::CountOf(kWirelessModules));
}

CONST WirelessModuleRow *FindWirelessModule(UINT32 VidDid, UINT32 SubsystemId)
{
  for (CONST WirelessModuleRow &Row : WirelessModules()) {
    if ((Row.VidDid == VidDid) && (Row.SubsystemId == SubsystemId)) {
      return &Row;
    }
  }
  return nullptr;
}

WwanMatch MatchWwanModule(UINT32 PlatformId, UINT8 Bus, UINT32 UsbId, UINT32 PciVidDid, UINT32 PciSubsystemId)
{
  for (CONST WwanPlatformRow &Platform : kWwanPlatforms) {
    if (Platform.PlatformId != PlatformId) {
      continue;
    }
    for (UINTN Index = 0; Index < Platform.Count; Index++) {
      CONST WwanModuleEntry &Entry = Platform.Entries[Index];
      if (EntryMatches(Entry, Bus, UsbId, PciVidDid, PciSubsystemId)) {
        return {TRUE, Entry.Action, Entry.Variant};
      }
    }
    break;
  }
  return {FALSE, kWwanGpsCombo, 0};
}

BOOLEAN IsUnsupportedWwanBuild(UINT16 BuildNumber)
{
  if ((BuildNumber >= 1) && (BuildNumber <= 89)) {
    return TRUE;
  }
  for (UINT16 Build : kUnsupportedWwanBuilds) {
    if (Build == BuildNumber) {
      return TRUE;
    }
  }
  return FALSE;
}

SlotStrap DecodeSlotStraps(UINT32 Pad3_16, UINT32 Pad6_1, UINT32 Pad6_2)
{
  if ((Pad3_16 == 1) && (Pad6_1 == 1) && (Pad6_2 == 0)) {
    return SlotStrap::Rfid;
  }
  if ((Pad3_16 == 0) && (Pad6_1 == 0) && (Pad6_2 == 0)) {
    return SlotStrap::Tile;
  }
  return SlotStrap::None;
}

BOOLEAN FactoryFlagSet(Zr::ByteView Flags)
{
  return !Flags.Empty() && (Flags[0] != 0);
}

BOOLEAN BluetoothFactoryDisabled(Zr::ByteView FactoryConfigFlags, Zr::ByteView UsbPortsFactoryConfigFlags,
                                 Zr::ByteView WirelessDevFactoryConfigFlags, BOOLEAN BluetoothOnWlanModule)
{
  constexpr UINTN kBluetoothFactoryByte = 12;
  if (!FactoryConfigFlags.Holds(kBluetoothFactoryByte, 1) || UsbPortsFactoryConfigFlags.Empty() ||
      WirelessDevFactoryConfigFlags.Empty()) {
    return FALSE;
  }
  return (FactoryConfigFlags[kBluetoothFactoryByte] != 0) || (UsbPortsFactoryConfigFlags[0] != 0) ||
         ((WirelessDevFactoryConfigFlags[0] != 0) && BluetoothOnWlanModule);
}

BOOLEAN FindRootPortRow(UINTN Index, BOOLEAN PchLp, RootPortRow *Row)
{
  constexpr RootPortRow kRows[] = {
    {0x1C, 0x80, 0}, {0x1C, 0x81, 4}, {0x1D, 0x82, 8}, {0x1D, 0x83, 12}, {0x1B, 0x84, 16}, {0x1B, 0x85, 20},
  };
  constexpr UINTN kPortsPerRow = 4;
  constexpr UINTN kLpPorts = 16;
  if (Index >= (PchLp ? kLpPorts : kPortsPerRow * Zr::CountOf(kRows))) {
    return FALSE;
  }
  *Row = kRows[Index / kPortsPerRow];
  return TRUE;
}

UINT8 RootPortFunction(UINTN Index, CONST RootPortRow &Row, UINT32 PortConfig)
{
  return static_cast<UINT8>((PortConfig >> (4 * (Index - Row.FirstIndex))) & 7);
}

}  // namespace Radio
