/** @file
  Port enable words, the charging threshold, the implementation record and
  the device filter's rule.
**/

#include "UsbPortOptions.h"

namespace UsbPorts {
namespace {

constexpr UINT16 kGroupBitsCleared = static_cast<UINT16>(kWordEnabled | (((1u << 9) - 1) << kFirstPortBit));
constexpr UINTN kDockingByte = 67;
constexpr UINTN kRearOptionByte = 68;
constexpr UINTN kChargingByte = 69;
constexpr UINTN kThresholdByte = 70;
constexpr UINT8 kChargingOff = 0xFF;
constexpr UINT8 kHubClass = 9;

UINT8 ByteAt(Zr::ByteView Config, UINTN Offset)
{
  return Config.Holds(Offset, 1) ? Config[Offset] : 0;
}

}  // namespace

UINTN ComputeGroupWords(Zr::ByteView Config, CONST UINT8 (&PortCounts)[kGroupCount], GroupWord (&Words)[kGroupCount])
{
  UINTN Written = 0;
  UINT16 Word = 0;
  for (UINT8 Group = 1; Group <= kGroupCount; Group++) {
    UINT8 Count = PortCounts[Group - 1];
    if (Count == 0) {
      continue;
    }
    // A group has ten port bytes; a larger count must not read the next group's.
    if (Count > kPortsPerGroup) {
      Count = kPortsPerGroup;
    }
    UINT8 Enable = ByteAt(Config, ConfigOffset(Group, 0));
    Word = static_cast<UINT16>((Word & ~kGroupBitsCleared) | ((Enable & 1) << 1) | kWordWritten);
    for (UINT8 Port = 1; Port <= Count; Port++) {
      UINTN Bit = Port + 2u;
      if ((Bit <= kLastPortBit) && (((ByteAt(Config, ConfigOffset(Group, Port)) & Enable) & 1) != 0)) {
        Word = static_cast<UINT16>(Word | (1u << Bit));
      }
    }
    Words[Written++] = {Group, Word};
  }
  return Written;
}

BOOLEAN ComputeRearOptionWord(Zr::ByteView Config, UINT16 Status, UINT16 *Word)
{
  if ((Status & kWordPresent) == 0) {
    return FALSE;
  }
  UINT8 Enabled = ByteAt(Config, kRearOptionByte) & ByteAt(Config, ConfigOffset(kGroupRear, 0)) & 1;
  *Word = static_cast<UINT16>((Status & ~kWordEnabled) | (Enabled << 1));
  return TRUE;
}

UINT16 ComputeAllPortsWord(Zr::ByteView Config)
{
  return static_cast<UINT16>((ByteAt(Config, 0) & 1) << 1);
}

UINT8 ChargingThreshold(Zr::ByteView Config, BOOLEAN AllPortsDisabled)
{
  BOOLEAN Charging = !AllPortsDisabled && (ByteAt(Config, kChargingByte) != 0);
  return Charging ? ByteAt(Config, kThresholdByte) : kChargingOff;
}

VOID BuildImplementationRecord(CONST ImplementationInputs &In, ZR_EX_USB_PORT_IMPLEMENTATION *Record)
{
  Record->Implementation = In.Implementation;
  if (In.Implementation == kPerGroup) {
    for (UINTN Group = 0; Group < kGroupCount; Group++) {
      Record->PortCount[Group] = In.PortCounts[Group];
    }
    Record->DockingPorts = 0;
    Record->RearOptionPort = static_cast<UINT8>(In.RearOptionStatus & kWordPresent);
  }
  Record->Always1 = 1;
  for (UINTN Flag = 0; Flag < Zr::CountOf(In.PlatformFlags); Flag++) {
    Record->PlatformFlags[Flag] = In.PlatformFlags[Flag] ? 1 : 0;
  }
  Record->Reserved[0] = 0;
  if (In.AllPortsDisabled) {
    UINT8 *Bytes = reinterpret_cast<UINT8 *>(Record);
    for (UINTN Offset = 0; Offset <= 16; Offset++) {
      Bytes[Offset] = 0;
    }
  }
}

BOOLEAN FilterAllows(BOOLEAN LookupOk, UINTN Port, BOOLEAN Flagged, BOOLEAN AllowedByPort, UINT8 InterfaceClass,
                     BOOLEAN Restricted)
{
  if (!(LookupOk || Flagged) || !((Port < 8) || (Port == kRearOptionPort))) {
    return TRUE;
  }
  if (Restricted && Flagged) {
    return FALSE;
  }
  return (InterfaceClass == kHubClass) || AllowedByPort;
}

UINT8 ApplyMode(BOOLEAN Restricted, BOOLEAN AllPortsDisabled)
{
  if (AllPortsDisabled) {
    return 1;
  }
  return Restricted ? 2 : 0;
}

}  // namespace UsbPorts
