/** @file
  SMBIOS port, slot and locator data of the three boards.
**/

#include "SmbiosTables.h"

extern "C" {
#include <Guid/ZrPlatformIds.h>
}

namespace BoardData {
namespace {

enum : UINT8 { OnB5 = BIT0, OnB6 = BIT1, OnB7 = BIT2, OnAll = OnB5 | OnB6 | OnB7 };

struct PortRow {
  ZR_SMBIOS_PORT_TEMPLATE Port;
  UINT8 Boards;
};

constexpr ZR_SMBIOS_PORT_TEMPLATE kHdmi = {"HDMI", 0x00, "HDMI", 0xFF, 0x1C};
constexpr ZR_SMBIOS_PORT_TEMPLATE kDisplayPort = {"DisplayPort", 0x00, "DisplayPort", 0xFF, 0x1C};

/// In the order they are added. The first two rows are the display ports;
/// the third board has one of them, chosen by a strap.
constexpr PortRow kPorts[] = {
  {kHdmi, OnB5 | OnB6},
  {kDisplayPort, OnB5 | OnB6},
  {{"Thubderbolt1", 0x00, "Thubderbolt1", 0xFF, 0x23}, OnAll},
  {{"Thubderbolt2", 0x00, "Thubderbolt2", 0xFF, 0x23}, OnAll},
  {{"RJ45", 0x00, "LAN", 0x0B, 0x1F}, OnB5 | OnB6},
  {{"HDSET", 0x00, "Left Headset", 0x0D, 0x1D}, OnAll},
  {{"USB", 0x00, "Left USB 3.0 Port 1", 0x12, 0x10}, OnAll},
  {{"USB", 0x00, "Left USB 3.0 Port 2", 0x12, 0x10}, OnB5 | OnB6},
  {{"USB", 0x00, "Left USB 3.0 Port 3", 0x12, 0x10}, OnB6},
  {{"SSD1", 0x22, "SSD1", 0x22, 0x20}, OnAll},
  {{"SSD2", 0x22, "SSD2", 0x22, 0x20}, OnB5 | OnB6},
  {{"SSD3", 0x22, "SSD3", 0x22, 0x20}, OnB5 | OnB6},
  {{"SSD4", 0x22, "SSD4", 0x22, 0x20}, OnB5 | OnB6},
  {{"HDD1", 0x22, "HDD1", 0x22, 0x20}, OnB5 | OnB6},
  {{"PWR", 0xFF, "Main power", 0x00, 0xFF}, OnAll},
  {{"CPUFAN", 0xFF, "CPU fan", 0x00, 0xFF}, OnAll},
};

template <UINTN N>
constexpr ZR_SMBIOS_SLOT_TEMPLATE Slot(const char (&Name)[N], UINT8 Type, UINT8 Width, UINT8 Usage, UINT16 Id,
                                       UINT8 DeviceFunction)
{
  ZR_SMBIOS_SLOT_TEMPLATE Row = {};
  static_assert(N <= sizeof(ZR_SMBIOS_SLOT_TEMPLATE::Designation));
  for (UINTN Index = 0; Index < N; Index++) {
    Row.Designation[Index] = Name[Index];
  }
  Row.SlotType = Type;
  Row.DataBusWidth = Width;
  Row.CurrentUsage = Usage;
  Row.SlotLength = 0x04;
  Row.SlotId = Id;
  Row.Characteristics1 = 0x04;
  Row.Characteristics2 = 0x05;
  Row.DeviceFunction = DeviceFunction;
  return Row;
}

constexpr ZR_SMBIOS_SLOT_TEMPLATE kSlots[] = {
  Slot("PCIe-7", 0xB2, 0x08, 0x03, 1, 0xE6),  Slot("PCIe-8", 0xB2, 0x08, 0x05, 2, 0xA3),
  Slot("PCIe-9", 0xB4, 0x0A, 0x03, 3, 0xE8),  Slot("PCIe-13", 0xB4, 0x0A, 0x03, 4, 0xEC),
  Slot("PCIe-17", 0xB4, 0x0A, 0x03, 5, 0xD8), Slot("PCIe-21", 0xB4, 0x0A, 0x03, 6, 0xDC),
};
constexpr ZR_SMBIOS_SLOT_TEMPLATE kOnlySlotB7 = Slot("PCIe-9", 0xB4, 0x0A, 0x03, 1, 0xE8);

constexpr ZR_MEMORY_LOCATOR_ENTRY kLocatorsB5B6[ZR_MEMORY_LOCATOR_COUNT] = {
  {"Top-Slot 1(left)", 0}, {"Bottom-Slot 1(left)", 1}, {"Top-Slot 2(right)", 2}, {"Bottom-Slot 2(right)", 3}};
constexpr ZR_MEMORY_LOCATOR_ENTRY kLocatorsB7[ZR_MEMORY_LOCATOR_COUNT] = {
  {"Bottom-Slot 1(left)", 0}, {nullptr, 2}, {"Bottom-Slot 2(right)", 1}, {nullptr, 3}};

constexpr CONST CHAR8 *kBanksB5[ZR_MEMORY_LOCATOR_COUNT] = {"BANK 2", "BANK 0", "BANK 3", "BANK 1"};
constexpr CONST CHAR8 *kBanksB6[ZR_MEMORY_LOCATOR_COUNT] = {"BANK 3", "BANK 1", "BANK 0", "BANK 2"};
constexpr CONST CHAR8 *kBanksB7[ZR_MEMORY_LOCATOR_COUNT] = {"ChannelA", "ChannelA", "ChannelB", "ChannelB"};

VOID AddPorts(SmbiosBoardData &Data, UINT8 Board)
{
  for (const PortRow &Row : kPorts) {
    if ((Row.Boards & Board) != 0) {
      Data.Ports[Data.PortCount++] = &Row.Port;
    }
  }
}

}  // namespace

constinit const ZR_SMBIOS_ONBOARD_DEVICE_TEMPLATE kOnboardGraphics = {"Onboard IGD", 0x83, 1, 0, 0, 0x10};

SmbiosBoardData SmbiosDataFor(UINT32 PlatformId, BOOLEAN DisplayPortFirst)
{
  SmbiosBoardData Data = {};
  switch (PlatformId) {
  case ZR_PLATFORM_ID_B7:
    Data.Ports[Data.PortCount++] = DisplayPortFirst ? &kDisplayPort : &kHdmi;
    AddPorts(Data, OnB7);
    Data.Slots[Data.SlotCount++] = &kOnlySlotB7;
    Data.DeviceLocators = kLocatorsB7;
    Data.BankLocators = kBanksB7;
    break;
  case ZR_PLATFORM_ID_B6:
  case ZR_PLATFORM_ID_B5:
    AddPorts(Data, (PlatformId == ZR_PLATFORM_ID_B6) ? OnB6 : OnB5);
    for (const ZR_SMBIOS_SLOT_TEMPLATE &Slot : kSlots) {
      Data.Slots[Data.SlotCount++] = &Slot;
    }
    Data.DeviceLocators = kLocatorsB5B6;
    Data.BankLocators = (PlatformId == ZR_PLATFORM_ID_B6) ? kBanksB6 : kBanksB5;
    break;
  default: break;
  }
  return Data;
}

CONST CHAR8 *ProductFamilyFor(UINT32 PlatformId)
{
  return ZR_IS_KNOWN_PLATFORM(PlatformId) ? "7E1A_4420QL ZR Torvik" : "7E1A_4420QL";
}

}  // namespace BoardData
