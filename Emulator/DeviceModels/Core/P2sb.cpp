/** @file
  The P2SB bridge 00:1F.1 and its sideband message interface (SBIADDR,
  SBIDATA, SBISTAT, SBIRID, SBIEXTADDR). Setting SBISTAT bit 0 starts a
  message; the model completes it at once unless a fault holds it busy.
  Opcode 0x13 writes SBIDATA to the private configuration register that
  SBIADDR and SBIEXTADDR name. A hidden P2SB reads as all ones.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT16 kIntelVendorId = 0x8086;
constexpr UINT16 kP2sbDeviceId = 0x9D20;
constexpr UINT32 kSbiAddr = 0xD0;
constexpr UINT32 kSbiData = 0xD4;
constexpr UINT32 kSbiStat = 0xD8;
constexpr UINT32 kSbiExtAddr = 0xDC;
constexpr UINT32 kSidebandFirst = 0xD0;  // SBIADDR .. SBIEXTADDR
constexpr UINT32 kSidebandEnd = 0xE0;
constexpr UINT16 kStatBusy = 0x0001;
constexpr UINT16 kStatResponse = 0x0006;  // bits 2:1
constexpr UINT16 kResponseSuccess = 0;
constexpr UINT16 kResponseUnsuccessful = 1;
constexpr UINT8 kOpcodeGpioLockWrite = 0x13;

UINT32 Get(const PchState &Pch, UINT32 Offset, UINT32 Width)
{
  UINT32 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    Value |= static_cast<UINT32>(Pch.P2sbConfig[Offset + Index]) << (8 * Index);
  }
  return Value;
}

VOID Put(PchState &Pch, UINT32 Offset, UINT32 Width, UINT32 Value)
{
  for (UINT32 Index = 0; Index < Width; Index++) {
    Pch.P2sbConfig[Offset + Index] = static_cast<UINT8>(Value >> (8 * Index));
  }
}

/// Runs the message that Stat starts; returns SBISTAT after it.
UINT16 RunMessage(PchState &Pch, UINT16 Stat)
{
  if (Pch.FaultSidebandBusy) {
    return static_cast<UINT16>(Stat | kStatBusy);
  }
  UINT32 Address = Get(Pch, kSbiAddr, 4);
  UINT8 PortId = static_cast<UINT8>(Address >> 24);
  UINT32 Offset = (Address & 0xFFFF) | (Get(Pch, kSbiExtAddr, 4) << 16);
  UINT16 Response = kResponseUnsuccessful;
  if (!Pch.FaultSidebandError && (static_cast<UINT8>(Stat >> 8) == kOpcodeGpioLockWrite) && PcrHolds(PortId, Offset)) {
    PcrWrite32(Pch, PortId, Offset & ~3u, Get(Pch, kSbiData, 4), PcrPath::Sideband);
    Response = kResponseSuccess;
  }
  Pch.SidebandCount++;
  return static_cast<UINT16>((Stat & ~(kStatBusy | kStatResponse)) | (Response << 1));
}

}  // namespace

UINT64 P2sbReadConfig(const PchState &Pch, UINT32 Offset, UINT32 Width)
{
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    UINT32 At = Offset + Index;
    UINT8 Byte = (Pch.P2sbHidden || (At >= sizeof(Pch.P2sbConfig))) ? 0xFF : Pch.P2sbConfig[At];
    Value |= static_cast<UINT64>(Byte) << (8 * Index);
  }
  return Value;
}

VOID P2sbWriteConfig(PchState &Pch, UINT32 Offset, UINT32 Width, UINT64 Value)
{
  if (Pch.P2sbHidden) {
    return;
  }
  UINT16 Before = static_cast<UINT16>(Get(Pch, kSbiStat, 2));
  BOOLEAN TouchesStat = FALSE;
  for (UINT32 Index = 0; Index < Width; Index++) {
    UINT32 At = Offset + Index;
    if ((At >= kSidebandFirst) && (At < kSidebandEnd)) {  // everything else is read-only
      Pch.P2sbConfig[At] = static_cast<UINT8>(Value >> (8 * Index));
      TouchesStat = TouchesStat || (At == kSbiStat) || (At == kSbiStat + 1);
    }
  }
  if (!TouchesStat) {
    return;
  }
  // The response bits belong to the bridge; a message in flight stays busy.
  UINT16 Written = static_cast<UINT16>(Get(Pch, kSbiStat, 2));
  UINT16 Stat = static_cast<UINT16>((Written & ~(kStatBusy | kStatResponse)) | (Before & (kStatBusy | kStatResponse)));
  if (((Before & kStatBusy) == 0) && ((Written & kStatBusy) != 0)) {
    Stat = RunMessage(Pch, Stat);
  }
  Put(Pch, kSbiStat, 2, Stat);
}

VOID P2sbReset(PchState &Pch)
{
  Put(Pch, 0, 2, kIntelVendorId);
  Put(Pch, 2, 2, kP2sbDeviceId);
}

}  // namespace Zr::Board
