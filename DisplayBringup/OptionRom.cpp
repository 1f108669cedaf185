/** @file
  Walks over controller data from outside: option-ROM images, the PCI
  capability list and the PCI and _ADR nodes of device paths.
**/

#include "DisplayRules.h"

extern "C" {
#include <Protocol/DevicePath.h>
}

namespace Display {
namespace {

constexpr UINTN kRomPcirPointer = 0x18;
constexpr UINTN kPcirImageLength = 0x10;
constexpr UINTN kPcirCodeType = 0x14;
constexpr UINTN kPcirIndicator = 0x15;
constexpr UINT8 kPcirLastImage = BIT7;
constexpr UINTN kRomUnit = 512;

constexpr UINTN kPciStatus = 0x06;
constexpr UINT16 kStatusCapabilityList = BIT4;
constexpr UINTN kCapabilityPointer = 0x34;
constexpr UINTN kMaxCapabilities = 48;  // 4-byte entries above the 64-byte header

constexpr UINTN kPciNodeDevice = 5;
constexpr UINTN kPciNodeFunction = 4;

}  // namespace

OptionRomImages WalkOptionRom(Zr::ByteView Rom)
{
  OptionRomImages Images = {};
  UINTN Offset = 0;
  while (Offset < Rom.Size()) {
    UINT16 PcirOffset = 0;
    UINT16 Length = 0;
    if (!Zr::ReadLe(Rom, Offset + kRomPcirPointer, &PcirOffset)) {
      break;
    }
    UINTN Pcir = Offset + PcirOffset;
    if (!Rom.Holds(Pcir, kPcirIndicator + 1) || !Zr::ReadLe(Rom, Pcir + kPcirImageLength, &Length)) {
      break;
    }
    UINT64 Size = static_cast<UINT64>(Length) * kRomUnit;
    if (Rom[Pcir + kPcirCodeType] == kCodeTypeLegacy) {
      Images.HasLegacy = TRUE;
      Images.LegacySize = Size;
    } else if (Rom[Pcir + kPcirCodeType] == kCodeTypeEfi) {
      Images.HasEfi = TRUE;
      Images.EfiSize = Size;
    }
    // An image of length 0 would be met again and again.
    if (((Rom[Pcir + kPcirIndicator] & kPcirLastImage) != 0) || (Length == 0)) {
      break;
    }
    Offset += Size;
  }
  return Images;
}

UINT8 FindPciCapability(Zr::ByteView Config, UINT8 Id)
{
  UINT16 Status = 0;
  if (!Zr::ReadLe(Config, kPciStatus, &Status) || ((Status & kStatusCapabilityList) == 0) ||
      !Config.Holds(kCapabilityPointer, 1)) {
    return 0;
  }
  UINT8 Pointer = Config[kCapabilityPointer];
  // A cyclic list ends after as many entries as the space can hold.
  for (UINTN Step = 0; (Step < kMaxCapabilities) && (Pointer != 0) && (Pointer != 0xFF); Step++) {
    if (!Config.Holds(Pointer, 2)) {
      return 0;
    }
    if (Config[Pointer] == Id) {
      return Pointer;
    }
    Pointer = Config[Pointer + 1];
  }
  return 0;
}

PciNodeSummary SummarizePciNodes(Zr::ByteView DevicePath)
{
  PciNodeSummary Summary = {0, 0xFF, 0xFF};
  ForEachDevicePathNode(DevicePath, [&](UINT8 Type, UINT8 SubType, UINTN, Zr::ByteView Node) {
    if ((Type == HARDWARE_DEVICE_PATH) && (SubType == HW_PCI_DP) && (Node.Size() >= kPciNodeDevice + 1)) {
      if (Summary.Count == 0) {
        Summary.FirstDevice = Node[kPciNodeDevice];
        Summary.FirstFunction = Node[kPciNodeFunction];
      }
      Summary.Count++;
    }
  });
  return Summary;
}

BOOLEAN HasDevicePathNode(Zr::ByteView DevicePath, UINT8 Type, UINT8 SubType)
{
  BOOLEAN Found = FALSE;
  ForEachDevicePathNode(DevicePath, [&](UINT8 NodeType, UINT8 NodeSubType, UINTN, Zr::ByteView) {
    Found = Found || ((NodeType == Type) && (NodeSubType == SubType));
  });
  return Found;
}

BOOLEAN LastAdrOf(Zr::ByteView DevicePath, UINT32 *Adr)
{
  BOOLEAN Found = FALSE;
  ForEachDevicePathNode(DevicePath, [&](UINT8 Type, UINT8 SubType, UINTN, Zr::ByteView Node) {
    UINT32 Value = 0;
    if ((Type == ACPI_DEVICE_PATH) && (SubType == ACPI_ADR_DP) && Zr::ReadLe(Node, kAdrNodeValueOffset, &Value)) {
      *Adr = Value;
      Found = TRUE;
    }
  });
  return Found;
}

}  // namespace Display
