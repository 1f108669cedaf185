/** @file
  The board's bus: decodes the ports and MMIO ranges that the models own and
  hands each access to its device. Owned ranges: EC ports 0x62/0x66, upper
  CMOS ports 0x72/0x73, the keyboard controller's ports 0x60/0x64 (only
  during the EC-version exchange), the EC's PD mailbox at ports 0x244-0x25F,
  the ECAM functions of bus 0 device 0x1F at 0xF00F8000, of the ME at
  0xF00B0000, of the root ports 00:1C at 0xF00E0000 and of the xHCI
  function 00:14.0 at 0xF00A0000 with its BAR window and the scratch BAR
  window at 0xFE600000, device 0 of the bus lent to a root port (0x78), and
  the PCH private configuration window at 0xFD000000.
**/

#include <BoardModel/Bus.h>

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT64 kPchEcamBase = 0xF00F8000;  // 0xF0000000 | 0:1F.0 << 12
constexpr UINT64 kPchEcamEnd = 0xF0100000;
constexpr UINT64 kEcamBase = 0xF0000000;
constexpr UINT64 kRootPortEcamBase = kEcamBase | (UINT64{kRootPortDevice} << 15);
constexpr UINT64 kRootPortEcamEnd = kRootPortEcamBase + 0x8000;
constexpr UINT64 kLentBusBase = kEcamBase | (UINT64{kRootPortLentBus} << 20);
constexpr UINT64 kLentBusEnd = kLentBusBase + 0x8000;  // device 0
constexpr UINT64 kMeEcamBase = 0xF00B0000;             // 0xF0000000 | 0:16.0 << 12
constexpr UINT64 kMeEcamEnd = 0xF00B1000;
constexpr UINT64 kPcrBase = 0xFD000000;
constexpr UINT64 kPcrEnd = 0xFE000000;
constexpr UINT64 kXhciEcamBase = 0xF00A0000;  // 0xF0000000 | 0:14.0 << 12
constexpr UINT64 kXhciWindowSize = 0x10000;
constexpr UINT64 kXhciScratchBar = 0xFE600000;  // where the pulse sequence moves the BAR for a moment
constexpr UINT32 kLpcFunction = 0;
constexpr UINT32 kP2sbFunction = 1;

BOOLEAN InPchEcam(UINT64 Address)
{
  return (Address >= kPchEcamBase) && (Address < kPchEcamEnd);
}
BOOLEAN InRootPortEcam(UINT64 Address)
{
  return (Address >= kRootPortEcamBase) && (Address < kRootPortEcamEnd);
}
BOOLEAN InLentBus(UINT64 Address)
{
  return (Address >= kLentBusBase) && (Address < kLentBusEnd);
}
BOOLEAN InMeEcam(UINT64 Address)
{
  return (Address >= kMeEcamBase) && (Address < kMeEcamEnd);
}
BOOLEAN InXhciConfig(UINT64 Address)
{
  return (Address >= kXhciEcamBase) && (Address < kXhciEcamBase + 0x1000);
}
BOOLEAN InXhciWindow(UINT64 Address)
{
  return ((Address >= ZR_BOARD_XHCI_BAR) && (Address < ZR_BOARD_XHCI_BAR + kXhciWindowSize)) ||
         ((Address >= kXhciScratchBar) && (Address < kXhciScratchBar + kXhciWindowSize));
}
UINT32 XhciWindowOffset(UINT64 Address)
{
  return static_cast<UINT32>(Address & (kXhciWindowSize - 1));
}
BOOLEAN InPcr(UINT64 Address)
{
  return (Address >= kPcrBase) && (Address < kPcrEnd);
}

UINT64 AllOnes(UINT32 Width)
{
  return (Width >= 8) ? MAX_UINT64 : ((1ull << (8 * Width)) - 1);
}

UINT8 ReadPort(BoardState &State, UINT16 Port)
{
  switch (Port) {
  case kEcDataPort:
  case kEcCommandPort: return EcRead(State.Ec, Port);
  case kCmosIndexPort:
  case kCmosDataPort: return CmosRead(State.Cmos, Port);
  default: return PdOwnsPort(Port) ? PdMailboxRead(State.Pd, Port) : 0xFF;
  }
}

VOID WritePort(BoardState &State, UINT16 Port, UINT8 Value)
{
  switch (Port) {
  case kEcDataPort:
  case kEcCommandPort: EcWrite(State.Ec, State.EcCt, State.Pd, Port, Value); break;
  case kCmosIndexPort:
  case kCmosDataPort: CmosWrite(State.Cmos, Port, Value); break;
  default:
    if (PdOwnsPort(Port)) {
      PdMailboxWrite(State.Pd, Port, Value);
    }
    break;
  }
}

UINT64 ReadConfig(const PchState &Pch, UINT64 Address, UINT32 Width)
{
  UINT32 Function = static_cast<UINT32>((Address - kPchEcamBase) >> 12);
  UINT32 Offset = static_cast<UINT32>(Address & 0xFFF);
  if (Function == kP2sbFunction) {
    return P2sbReadConfig(Pch, Offset, Width);
  }
  if (Function != kLpcFunction) {
    return AllOnes(Width);  // no such function
  }
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    Value |= static_cast<UINT64>(LpcReadConfig(Pch, Offset + Index)) << (8 * Index);
  }
  return Value;
}

VOID WriteConfig(PchState &Pch, UINT64 Address, UINT32 Width, UINT64 Value)
{
  if (((Address - kPchEcamBase) >> 12) == kP2sbFunction) {
    P2sbWriteConfig(Pch, static_cast<UINT32>(Address & 0xFFF), Width, Value);
  }
}

UINT8 PortIdOf(UINT64 Address)
{
  return static_cast<UINT8>(Address >> 16);
}
UINT32 OffsetOf(UINT64 Address)
{
  return static_cast<UINT32>(Address & 0xFFFF);
}

UINT32 PcrDword(const BoardState &State, UINT8 PortId, UINT32 Offset)
{
  return IsRootPortPcr(PortId) ? RootPortPcrRead32(State.RootPorts, PortId, Offset)
                               : PcrRead32(State.Pch, PortId, Offset);
}

/// Narrow and wide accesses are served from the dwords they cover.
UINT64 ReadPcr(const BoardState &State, UINT64 Address, UINT32 Width)
{
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    UINT32 Offset = OffsetOf(Address + Index);
    UINT32 Dword = PcrDword(State, PortIdOf(Address + Index), Offset & ~3u);
    Value |= static_cast<UINT64>((Dword >> (8 * (Offset & 3))) & 0xFF) << (8 * Index);
  }
  return Value;
}

VOID WritePcr(PchState &Pch, UINT64 Address, UINT32 Width, UINT64 Value)
{
  UINT64 First = Address & ~3ull;
  for (UINT64 Dword = First; Dword < Address + Width; Dword += 4) {
    UINT32 Merged = PcrRead32(Pch, PortIdOf(Dword), OffsetOf(Dword));
    for (UINT32 Byte = 0; Byte < 4; Byte++) {
      UINT64 At = Dword + Byte;
      if ((At >= Address) && (At < Address + Width)) {
        UINT32 Shift = 8 * Byte;
        Merged = (Merged & ~(0xFFu << Shift)) | (static_cast<UINT32>((Value >> (8 * (At - Address))) & 0xFF) << Shift);
      }
    }
    PcrWrite32(Pch, PortIdOf(Dword), OffsetOf(Dword), Merged, PcrPath::Mmio);
  }
}

BOOLEAN IsKbcPort(UINT64 Address)
{
  return (Address == kKbcDataPort) || (Address == kKbcStatusPort);
}

BOOLEAN ValidWidth(UINT32 Width)
{
  return (Width == 1) || (Width == 2) || (Width == 4) || (Width == 8);
}

}  // namespace

BOOLEAN Owns(Space Kind, UINT64 Address)
{
  if (Kind == Space::Io) {
    return (Address == kEcDataPort) || (Address == kEcCommandPort) || (Address == kCmosIndexPort) ||
           (Address == kCmosDataPort) || IsKbcPort(Address) || PdOwnsPort(static_cast<UINT16>(Address));
  }
  return InPchEcam(Address) || InRootPortEcam(Address) || InLentBus(Address) || InMeEcam(Address) ||
         InXhciConfig(Address) || InXhciWindow(Address) || InPcr(Address);
}

BOOLEAN Read(BoardState &State, Space Kind, UINT64 Address, UINT32 Width, UINT64 *Value)
{
  if (!Owns(Kind, Address) || !ValidWidth(Width) || (Value == nullptr)) {
    return FALSE;
  }
  if ((Kind == Space::Io) && IsKbcPort(Address)) {
    UINT8 Byte = 0;
    if ((Width != 1) || !KbcRead(State.Kbc, static_cast<UINT16>(Address), &Byte)) {
      return FALSE;
    }
    *Value = Byte;
  } else if (Kind == Space::Io) {
    UINT64 Result = 0;
    for (UINT32 Index = 0; Index < Width; Index++) {
      Result |= static_cast<UINT64>(ReadPort(State, static_cast<UINT16>(Address + Index))) << (8 * Index);
    }
    *Value = Result;
  } else if (InPchEcam(Address)) {
    *Value = ReadConfig(State.Pch, Address, Width);
  } else if (InRootPortEcam(Address)) {
    *Value = RootPortReadConfig(State.RootPorts, static_cast<UINT32>((Address - kRootPortEcamBase) >> 12),
                                static_cast<UINT32>(Address & 0xFFF), Width);
  } else if (InLentBus(Address)) {
    BOOLEAN FunctionZero = Address < kLentBusBase + 0x1000;
    *Value = FunctionZero
               ? ModuleReadConfig(State.RootPorts, kRootPortLentBus, static_cast<UINT32>(Address & 0xFFF), Width)
               : AllOnes(Width);
  } else if (InMeEcam(Address)) {
    *Value = MeReadConfig(State.Me, static_cast<UINT32>(Address - kMeEcamBase), Width);
  } else if (InXhciConfig(Address)) {
    *Value = XhciReadConfig(State.Xhci, static_cast<UINT32>(Address - kXhciEcamBase), Width);
  } else if (InXhciWindow(Address)) {
    *Value = XhciReadMmio(State.Xhci, XhciWindowOffset(Address), Width);
  } else {
    *Value = ReadPcr(State, Address, Width);
  }
  return TRUE;
}

BOOLEAN Write(BoardState &State, Space Kind, UINT64 Address, UINT32 Width, UINT64 Value)
{
  if (!Owns(Kind, Address) || !ValidWidth(Width)) {
    return FALSE;
  }
  if ((Kind == Space::Io) && IsKbcPort(Address)) {
    return (Width == 1) && KbcWrite(State.Kbc, static_cast<UINT16>(Address), static_cast<UINT8>(Value));
  }
  if (Kind == Space::Io) {
    for (UINT32 Index = 0; Index < Width; Index++) {
      WritePort(State, static_cast<UINT16>(Address + Index), static_cast<UINT8>(Value >> (8 * Index)));
    }
  } else if (InPchEcam(Address)) {
    WriteConfig(State.Pch, Address, Width, Value);
  } else if (InXhciConfig(Address)) {
    XhciWriteConfig(State.Xhci, static_cast<UINT32>(Address - kXhciEcamBase), Width, Value);
  } else if (InXhciWindow(Address)) {
    XhciWriteMmio(State.Xhci, XhciWindowOffset(Address), Width, Value);
  } else if (InRootPortEcam(Address)) {
    RootPortWriteConfig(State.RootPorts, static_cast<UINT32>((Address - kRootPortEcamBase) >> 12),
                        static_cast<UINT32>(Address & 0xFFF), Width, Value);
  } else if (InLentBus(Address)) {
    // the modules' configuration is read-only here
  } else if (InMeEcam(Address)) {
    // the ME function's configuration is read-only here
  } else if (!IsRootPortPcr(PortIdOf(Address))) {
    WritePcr(State.Pch, Address, Width, Value);
  }
  return TRUE;
}

BOOLEAN TakeReleasedWrite(BoardState &State, UINT16 *Port, UINT8 *Value)
{
  return (Port != nullptr) && (Value != nullptr) && KbcTakeReleasedWrite(State.Kbc, Port, Value);
}

VOID Reset(BoardState &State)
{
  // Byte by byte through volatile: firmware has no memset to fall back on.
  volatile UINT8 *Byte = reinterpret_cast<volatile UINT8 *>(&State);
  for (UINTN Index = 0; Index < sizeof(BoardState); Index++) {
    Byte[Index] = 0;
  }
  State.Header.Magic = ZR_BOARD_STATE_MAGIC;
  State.Header.Version = ZR_BOARD_STATE_VERSION;
  State.Header.Size = sizeof(BoardState);
  CmosReset(State.Cmos);
  State.Pch.Series = kSeriesLp;
  LpcReset(State.Pch);
  P2sbReset(State.Pch);
  KbcReset(State.Kbc);
  RootPortReset(State.RootPorts);
  XhciReset(State.Xhci);
}

BOOLEAN HasLayout(const BoardState &State)
{
  const StateHeader &Header = State.Header;
  return (Header.Magic == ZR_BOARD_STATE_MAGIC) && (Header.Version == ZR_BOARD_STATE_VERSION) &&
         (Header.Size == sizeof(BoardState));
}

}  // namespace Zr::Board
