/** @file
  Writes the xHCI port-disable overrides from the loaded configuration.
  Overrides that do not keep their value (locked) end in a platform reset,
  after which the next boot applies them again.
**/

#include "UsbPortDisable.h"

extern "C" {
#include <Library/IoLib.h>
#include <Library/TimerLib.h>
}

namespace UsbConfig {

namespace {

constexpr UINTN XhciConfig = 0xF00A0000u;  ///< 00:14.0 through the ECAM window
constexpr UINTN CfgVendorDevice = 0x00;
constexpr UINTN CfgCommand = 0x04;
constexpr UINTN CfgBarLow = 0x10;
constexpr UINTN CfgBarHigh = 0x14;
constexpr UINTN CfgPowerControl = 0x74;
constexpr UINT16 CommandMemory = BIT1;
constexpr UINT16 CommandBusMaster = BIT2;

constexpr UINTN Usb2Pdo = 0x84F8;
constexpr UINTN Usb3Pdo = 0x84FC;
constexpr UINTN Usb2PortCount = 0x8008;
constexpr UINTN PortScBase = 0x480;
constexpr UINT32 PortScEnabled = BIT1;
constexpr UINT32 PortScLinkRxDetect = 0x100A0;  ///< link state RxDetect with the write strobe
constexpr UINT32 LinkStateDisabled = 4;
constexpr UINTN DisablePolls = 100;
constexpr UINTN DisablePollUs = 35;

constexpr UINTN ScratchBar = 0xFE600000u;
constexpr UINTN PulseRegister = 0x80E0;
constexpr UINT32 PulseBit = BIT25;

constexpr UINT8 ExtCmosIndex = 0x72;
constexpr UINT8 ExtCmosData = 0x73;
constexpr UINT16 ResetControl = 0xCF9;
constexpr UINT8 ResetPlatform = 0x06;

UINT8 ReadExtCmos(UINT8 Index)
{
  IoWrite8(ExtCmosIndex, Index);
  return IoRead8(ExtCmosData);
}

VOID WriteExtCmos(UINT8 Index, UINT8 Value)
{
  IoWrite8(ExtCmosIndex, Index);
  IoWrite8(ExtCmosData, Value);
}

UINTN PortSc(UINTN Bar, UINTN Port)
{
  return Bar + PortScBase + 16 * Port;
}

VOID DisableUsb3Port(UINTN Bar, UINTN Port)
{
  MmioOr32(PortSc(Bar, Port), PortScEnabled);
  for (UINTN Poll = 0; Poll < DisablePolls; Poll++) {
    if (((MmioRead32(PortSc(Bar, Port)) >> 5) & 0xF) == LinkStateDisabled) {
      break;
    }
    MicroSecondDelay(DisablePollUs);
  }
  MmioOr32(PortSc(Bar, Port), PortScLinkRxDetect);
}

}  // namespace

VOID PulseXhciRegister80E0()
{
  if (MmioRead32(XhciConfig + CfgVendorDevice) == 0xFFFFFFFF) {
    return;
  }
  UINT32 BarLow = MmioRead32(XhciConfig + CfgBarLow);
  UINT32 BarHigh = MmioRead32(XhciConfig + CfgBarHigh);
  UINT16 Command = MmioRead16(XhciConfig + CfgCommand);
  MmioAnd16(XhciConfig + CfgCommand, static_cast<UINT16>(~CommandMemory));
  MmioWrite32(XhciConfig + CfgBarLow, ScratchBar);
  MmioWrite32(XhciConfig + CfgBarHigh, 0);
  MmioAnd8(XhciConfig + CfgPowerControl, static_cast<UINT8>(~0x03));
  MmioOr16(XhciConfig + CfgCommand, CommandMemory);
  MmioOr32(ScratchBar + PulseRegister, PulseBit);
  MmioAnd32(ScratchBar + PulseRegister, ~PulseBit);
  MmioAnd16(XhciConfig + CfgCommand, static_cast<UINT16>(~CommandMemory));
  MmioWrite32(XhciConfig + CfgBarLow, BarLow);
  MmioWrite32(XhciConfig + CfgBarHigh, BarHigh);
  MmioWrite16(XhciConfig + CfgCommand, Command);
}

EFI_STATUS ApplyUsbPortDisable(State &S, const PortLayout &Layout)
{
  if (S.Table == nullptr) {
    return EFI_NOT_READY;
  }
  UINT16 Command = MmioRead16(XhciConfig + CfgCommand);
  constexpr UINT16 Needed = CommandMemory | CommandBusMaster;
  BOOLEAN Changed = (Command & Needed) != Needed;
  if (Changed) {
    MmioWrite16(XhciConfig + CfgCommand, static_cast<UINT16>(Command | Needed));
  }

  USB_PORT_RECORD *Usb2 = S.Table;
  USB_PORT_RECORD *Usb3 = S.Table + S.Usb2Records;
  ComputeEnables(S.Table, S.Usb2Records + S.Usb3Records, S.Words);

  UINT64 Bar64 = (static_cast<UINT64>(MmioRead32(XhciConfig + CfgBarHigh)) << 32) | MmioRead32(XhciConfig + CfgBarLow);
  UINTN Bar = static_cast<UINTN>(Bar64 & ~0xFull);

  UINT32 Usb2Current = MmioRead32(Bar + Usb2Pdo);
  UINT32 Usb3Current = MmioRead32(Bar + Usb3Pdo);
  UINT32 Usb2Value = OverrideValue(Usb2Current, Usb2, Layout.Usb2Ports, S.FactoryByte);
  UINT32 Usb3Wanted = OverrideValue(Usb3Current, Usb3, Layout.Usb3Ports, S.FactoryByte);

  UINT32 Usb2Count = (MmioRead32(Bar + Usb2PortCount) >> 8) & 0xFF;
  Usb2Value &= (Usb2Count >= 32) ? MAX_UINT32 : ((1u << Usb2Count) - 1);

  // A USB3 port is disabled only after its link has been taken down; clear bits keep their current state.
  UINT32 Usb3Value = Usb3Current;
  for (UINTN Port = 0; Port < Layout.Usb3Ports; Port++) {
    UINT32 Bit = 1u << Port;
    if (((Usb3Wanted & Bit) != 0) && ((Usb3Current & Bit) == 0)) {
      DisableUsb3Port(Bar, Usb2Count + Port);
      Usb3Value |= Bit;
    }
  }

  MmioWrite32(Bar + Usb2Pdo, Usb2Value);
  MmioWrite32(Bar + Usb3Pdo, Usb3Value);
  EFI_STATUS Status = EFI_SUCCESS;
  if ((MmioRead32(Bar + Usb2Pdo) != Usb2Value) || (MmioRead32(Bar + Usb3Pdo) != Usb3Value)) {
    if ((ReadExtCmos(2) & BIT0) == 0) {
      WriteExtCmos(0, 0);
      WriteExtCmos(1, 0);
    }
    PulseXhciRegister80E0();
    IoWrite8(ResetControl, ResetPlatform);
    Status = EFI_DEVICE_ERROR;  // reached only where the reset does not take effect
  }

  if (Changed) {
    MmioWrite16(XhciConfig + CfgCommand, Command);
  }
  return Status;
}

}  // namespace UsbConfig
