/** @file
  PME wake of the WLAN device behind its root port, and of the integrated
  network function, for sleep entry.
**/

#include "KbcEcAccess.h"

extern "C" {
#include <Library/GpioPadAccessLib.h>
#include <Library/IoLib.h>
#include <Library/PciLib.h>
}

namespace Kbc {
namespace {

constexpr UINT8 RootPortFunctionPort = 0x81;  ///< private configuration port of the root-port function map
constexpr UINT32 RootPortFunctionShift = 12;
constexpr UINT32 RootPortFunctionMask = 7;
constexpr UINTN CommandRegister = 0x04;
constexpr UINT16 CommandIoMemoryMaster = BIT0 | BIT1 | BIT2;
constexpr UINTN ClassCodeRegister = 0x0B;
constexpr UINTN SecondaryBusRegister = 0x19;
constexpr UINT8 BridgeClass = 6;
constexpr UINT8 NetworkClass = 2;
constexpr UINTN PmcsrOffset = 4;
constexpr UINT16 PowerStateMask = BIT0 | BIT1;
constexpr UINT16 PmeEnableAndStatus = 0x8100;
constexpr UINT16 PmeDisableKeep = 0x8008;

UINTN Address(UINT8 Bus, UINT8 Device, UINT8 Function, UINTN Register)
{
  return PCI_LIB_ADDRESS(Bus, Device, Function, Register);
}

/// The PM capability of a function, or 0; read whole so the walk is over a byte view.
UINT8 PmCapability(UINT8 Bus, UINT8 Device, UINT8 Function)
{
  UINT8 Config[256];
  for (UINTN Offset = 0; Offset < sizeof(Config); Offset += 4) {
    UINT32 Dword = PciRead32(Address(Bus, Device, Function, Offset));
    for (UINTN Byte = 0; Byte < 4; Byte++) {
      Config[Offset + Byte] = static_cast<UINT8>(Dword >> (8 * Byte));
    }
  }
  return FindPciPmCapability(Zr::ByteView(Config));
}

VOID ChangePme(UINT8 Bus, UINT8 Device, UINT8 Function, UINT8 Capability, BOOLEAN Enable)
{
  UINTN Pmcsr = Address(Bus, Device, Function, Capability + PmcsrOffset);
  if (Enable) {
    PciOr16(Pmcsr, PmeEnableAndStatus);
  } else {
    PciAnd16(Pmcsr, PmeDisableKeep);
  }
}

}  // namespace

VOID SetWakePme(BOOLEAN Enable)
{
  constexpr UINT8 RootPortDevice = 28;
  UINT32 Map = MmioRead32(ZR_PCH_PCR_ADDRESS(RootPortFunctionPort, 0));
  UINT8 Function = static_cast<UINT8>((Map >> RootPortFunctionShift) & RootPortFunctionMask);
  PciOr16(Address(0, RootPortDevice, Function, CommandRegister), CommandIoMemoryMaster);

  UINT8 RootCapability = 0;
  if (PciRead8(Address(0, RootPortDevice, Function, ClassCodeRegister)) == BridgeClass) {
    RootCapability = PmCapability(0, RootPortDevice, Function);
  }
  if (RootCapability != 0) {
    // The port must be in D0 for the device behind it to answer.
    UINTN RootPmcsr = Address(0, RootPortDevice, Function, RootCapability + PmcsrOffset);
    UINT16 PowerState = static_cast<UINT16>(PciRead16(RootPmcsr) & PowerStateMask);
    PciAnd16(RootPmcsr, static_cast<UINT16>(~PowerStateMask));
    ChangePme(0, RootPortDevice, Function, RootCapability, Enable);

    UINT8 Bus = PciRead8(Address(0, RootPortDevice, Function, SecondaryBusRegister));
    if (PciRead8(Address(Bus, 0, 0, ClassCodeRegister)) == NetworkClass) {
      UINT8 Capability = PmCapability(Bus, 0, 0);
      if (Capability != 0) {
        ChangePme(Bus, 0, 0, Capability, Enable);
      }
    }
    PciAndThenOr16(RootPmcsr, static_cast<UINT16>(~PowerStateMask), PowerState);
  }

  constexpr UINT8 NetworkDevice = 20;
  constexpr UINT8 NetworkFunction = 3;
  if (PciRead8(Address(0, NetworkDevice, NetworkFunction, ClassCodeRegister)) == NetworkClass) {
    UINT8 Capability = PmCapability(0, NetworkDevice, NetworkFunction);
    if (Capability != 0) {
      ChangePme(0, NetworkDevice, NetworkFunction, Capability, Enable);
    }
  }
}

}  // namespace Kbc
