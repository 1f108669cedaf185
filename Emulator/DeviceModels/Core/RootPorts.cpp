/** @file
  The PCH's PCIe root ports 00:1C.0..7 and the radio modules behind them.

  A port's configuration space holds its identity, the bus numbers, a PCI
  Express capability at 0x40 (slot-implemented bit writable) and the link and
  slot status: the link is active and presence is detected while a module sits
  in the slot. The module answers as device 0 function 0 on the port's
  secondary bus; a silent module (powered off) reads as all-ones.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT16 kIntelVendorId = 0x8086;
constexpr UINT16 kFirstRootPortDeviceId = 0x9D10;
constexpr UINT8 kFirstPortId = 0x80;
constexpr UINT32 kFunctions = ZR_BOARD_ROOT_PORT_FUNCTIONS;

constexpr UINT32 kSecondaryBus = 0x19;
constexpr UINT32 kSubordinateBus = 0x1A;
constexpr UINT32 kCapabilityPointer = 0x34;
constexpr UINT32 kPcieCapability = 0x40;
constexpr UINT32 kPcieCapabilities = 0x42;
constexpr UINT32 kLinkStatus = 0x52;
constexpr UINT32 kSlotStatus = 0x5A;
constexpr UINT16 kRootPortType = 0x0042;  // capability version 2, root port
constexpr UINT16 kSlotImplemented = 0x0100;
constexpr UINT16 kDataLinkActive = 0x2000;
constexpr UINT16 kPresenceDetect = 0x0040;

constexpr UINT32 kModuleSubsystemVendor = 0x2C;

UINT8 RootPortByte(const RootPortState &Ports, UINT32 Function, UINT32 Offset)
{
  BOOLEAN Present = Ports.ModulePresent[Function] != 0;
  UINT16 Word = 0;
  switch (Offset & ~1u) {
  case 0x00: Word = kIntelVendorId; break;
  case 0x02: Word = static_cast<UINT16>(kFirstRootPortDeviceId + Function); break;
  case 0x0A: Word = 0x0604; break;  // PCI-to-PCI bridge
  case 0x0E: Word = (Function == 0) ? 0x0081 : 0x0001; break;
  case 0x18: Word = static_cast<UINT16>(Ports.Secondary[Function] << 8); break;
  case kSubordinateBus: Word = Ports.Subordinate[Function]; break;
  case kCapabilityPointer: Word = kPcieCapability; break;
  case kPcieCapability: Word = 0x0010; break;  // PCI Express, last capability
  case kPcieCapabilities:
    Word = static_cast<UINT16>(kRootPortType | ((Ports.SlotImplemented[Function] != 0) ? kSlotImplemented : 0));
    break;
  case kLinkStatus: Word = Present ? kDataLinkActive : 0; break;
  case kSlotStatus: Word = Present ? kPresenceDetect : 0; break;
  default: Word = 0; break;
  }
  return static_cast<UINT8>(Word >> (8 * (Offset & 1)));
}

UINT8 ModuleByte(const RootPortState &Ports, UINT32 Function, UINT32 Offset)
{
  UINT32 Dword = 0;
  if (Offset < 4) {
    Dword = Ports.ModuleVidDid[Function];
  } else if ((Offset >= kModuleSubsystemVendor) && (Offset < kModuleSubsystemVendor + 4)) {
    Dword = Ports.ModuleSubsystemId[Function];
  } else {
    return 0;
  }
  return static_cast<UINT8>(Dword >> (8 * (Offset & 3)));
}

/// The port that forwards Bus to its module, or kFunctions.
UINT32 PortForwarding(const RootPortState &Ports, UINT8 Bus)
{
  for (UINT32 Function = 0; Function < kFunctions; Function++) {
    if ((Ports.Secondary[Function] != 0) && (Ports.Secondary[Function] <= Bus) &&
        (Bus <= Ports.Subordinate[Function])) {
      return Function;
    }
  }
  return kFunctions;
}

}  // namespace

BOOLEAN IsRootPortPcr(UINT8 PortId)
{
  return (PortId == kFirstPortId) || (PortId == kFirstPortId + 1);
}

UINT32 RootPortPcrRead32(const RootPortState &Ports, UINT8 PortId, UINT32 Offset)
{
  return (IsRootPortPcr(PortId) && (Offset == 0)) ? Ports.PortConfig[PortId - kFirstPortId] : 0;
}

UINT64 RootPortReadConfig(const RootPortState &Ports, UINT32 Function, UINT32 Offset, UINT32 Width)
{
  if (Function >= kFunctions) {
    return MAX_UINT64;
  }
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    Value |= static_cast<UINT64>(RootPortByte(Ports, Function, Offset + Index)) << (8 * Index);
  }
  return Value;
}

VOID RootPortWriteConfig(RootPortState &Ports, UINT32 Function, UINT32 Offset, UINT32 Width, UINT64 Value)
{
  if (Function >= kFunctions) {
    return;
  }
  for (UINT32 Index = 0; Index < Width; Index++) {
    UINT8 Byte = static_cast<UINT8>(Value >> (8 * Index));
    switch (Offset + Index) {
    case kSecondaryBus: Ports.Secondary[Function] = Byte; break;
    case kSubordinateBus: Ports.Subordinate[Function] = Byte; break;
    case kPcieCapabilities + 1: Ports.SlotImplemented[Function] = Byte & (kSlotImplemented >> 8); break;
    default: break;  // the rest is read-only here
    }
  }
}

UINT64 ModuleReadConfig(const RootPortState &Ports, UINT8 Bus, UINT32 Offset, UINT32 Width)
{
  UINT32 Function = PortForwarding(Ports, Bus);
  if ((Function == kFunctions) || (Ports.ModulePresent[Function] == 0) || (Ports.ModuleSilent[Function] != 0)) {
    return (Width >= 8) ? MAX_UINT64 : ((1ull << (8 * Width)) - 1);
  }
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    Value |= static_cast<UINT64>(ModuleByte(Ports, Function, Offset + Index)) << (8 * Index);
  }
  return Value;
}

VOID RootPortReset(RootPortState &Ports)
{
  // Each port is the function of its own number.
  Ports.PortConfig[0] = 0x3210;
  Ports.PortConfig[1] = 0x7654;
}

}  // namespace Zr::Board
