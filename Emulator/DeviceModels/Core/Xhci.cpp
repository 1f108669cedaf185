/** @file
  The xHCI controller 00:14.0 as the port-disable code sees it: a
  configuration space that keeps what is written, and in the BAR the USB2
  and USB3 port-disable overrides (which keep nothing while locked), the
  USB2 port count, PORTSC and the register at 0x80E0.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

// Serves the controller's registers from one XhciState. Configuration accesses go byte by byte
// through an array, while MMIO takes only whole dwords and tries the named registers before PortSc
// looks for a port. The ids and the port count are stored data too, so reads give them only once
// XhciReset has run.
constexpr UINT16 kIntelVendorId = 0x8086;
constexpr UINT16 kXhciDeviceId = 0x9D2F;
constexpr UINT32 kUsb2Pdo = 0x84F8;
constexpr UINT32 kUsb3Pdo = 0x84FC;
constexpr UINT32 kUsb2PortCount = 0x8008;
constexpr UINT32 kPulseRegister = 0x80E0;
constexpr UINT32 kPulseBit = 1u << 25;
constexpr UINT32 kPortScBase = 0x480;
constexpr UINT32 kPortEnabled = 1u << 1;
constexpr UINT32 kLinkStrobe = 1u << 16;
constexpr UINT32 kLinkStateMask = 0xFu << 5;
constexpr UINT32 kLinkDisabled = 4u << 5;
constexpr UINT32 kDefaultUsb2Ports = 10;

// Entries lie 16 bytes apart: 0x490 gives port 1, while 0x484, inside port 0's block, gives
// nullptr. Callers treat nullptr as a register that is not modelled.
UINT32 *PortSc(XhciState &Xhci, UINT32 Offset)
{
  if ((Offset < kPortScBase) || ((Offset - kPortScBase) % 16 != 0)) {
    return nullptr;
  }
  UINT32 Port = (Offset - kPortScBase) / 16;
  return (Port < ZR_BOARD_XHCI_PORTSC_COUNT) ? &Xhci.PortSc[Port] : nullptr;
}

}  // namespace

UINT64 XhciReadConfig(const XhciState &Xhci, UINT32 Offset, UINT32 Width)
{
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    UINT32 At = Offset + Index;
    // Bytes past the array read as 0, even in the middle of an access.
    UINT8 Byte = (At < sizeof(Xhci.Config)) ? Xhci.Config[At] : 0;
    Value |= static_cast<UINT64>(Byte) << (8 * Index);
  }
  return Value;
}

VOID XhciWriteConfig(XhciState &Xhci, UINT32 Offset, UINT32 Width, UINT64 Value)
{
  for (UINT32 Index = 0; Index < Width; Index++) {
    UINT32 At = Offset + Index;
    // Checked per byte, so a dword write at offset 2 still changes bytes 4 and 5.
    if ((At >= 4) && (At < sizeof(Xhci.Config))) {  // the ids stay
      Xhci.Config[At] = static_cast<UINT8>(Value >> (8 * Index));
    }
  }
}

UINT64 XhciReadMmio(const XhciState &Xhci, UINT32 Offset, UINT32 Width)
{
  if (Width != 4) {
    return 0;
  }
  switch (Offset) {
  case kUsb2Pdo: return Xhci.Usb2Pdo;
  case kUsb3Pdo: return Xhci.Usb3Pdo;
  case kUsb2PortCount: return Xhci.Usb2Ports;
  default: break;
  }
  // The cast lets reads share the lookup with writes; the entry is only read here.
  UINT32 *Port = PortSc(const_cast<XhciState &>(Xhci), Offset);
  return (Port != nullptr) ? *Port : 0;
}

VOID XhciWriteMmio(XhciState &Xhci, UINT32 Offset, UINT32 Width, UINT64 Value)
{
  if (Width != 4) {
    return;
  }
  UINT32 Dword = static_cast<UINT32>(Value);
  switch (Offset) {
  case kUsb2Pdo:
  case kUsb3Pdo:
    // Counted before the lock is checked, so refused writes show up as well.
    Xhci.PdoWrites++;
    if (Xhci.PdoLocked == 0) {
      (Offset == kUsb2Pdo ? Xhci.Usb2Pdo : Xhci.Usb3Pdo) = Dword;
    }
    return;
  // Counts every write with the bit set, not just a change from 0 to 1; the value itself is not
  // kept.
  case kPulseRegister: Xhci.Pulses += ((Dword & kPulseBit) != 0) ? 1 : 0; return;
  default: break;
  }
  UINT32 *Port = PortSc(Xhci, Offset);
  if (Port == nullptr) {
    return;
  }
  // The strobe wins over PED: 0x10060 stores link state 3, 0x2 alone forces state 4, and a write
  // with neither bit changes nothing. Bits outside 8:5 always stay.
  if ((Dword & kLinkStrobe) != 0) {
    *Port = (*Port & ~kLinkStateMask) | (Dword & kLinkStateMask);
  } else if ((Dword & kPortEnabled) != 0) {
    *Port = (*Port & ~kLinkStateMask) | kLinkDisabled;  // writing PED takes the link down
  }
}

// Sets only these bytes and the port count; overrides, lock, counters and PORTSC keep what they
// held.
VOID XhciReset(XhciState &Xhci)
{
  Xhci.Config[0] = static_cast<UINT8>(kIntelVendorId);
  Xhci.Config[1] = static_cast<UINT8>(kIntelVendorId >> 8);
  Xhci.Config[2] = static_cast<UINT8>(kXhciDeviceId);
  Xhci.Config[3] = static_cast<UINT8>(kXhciDeviceId >> 8);
  Xhci.Config[4] = 0x06;                                          // memory decode, bus master
  Xhci.Config[0x10] = static_cast<UINT8>(ZR_BOARD_XHCI_BAR | 4);  // 64-bit memory BAR
  Xhci.Config[0x11] = static_cast<UINT8>(ZR_BOARD_XHCI_BAR >> 8);
  Xhci.Config[0x12] = static_cast<UINT8>(ZR_BOARD_XHCI_BAR >> 16);
  Xhci.Config[0x13] = static_cast<UINT8>(ZR_BOARD_XHCI_BAR >> 24);
  // The count sits in bits 15:8, so 10 ports read back as 0xA00.
  Xhci.Usb2Ports = kDefaultUsb2Ports << 8;
}

}  // namespace Zr::Board
