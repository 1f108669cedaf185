/** @file
  A locked pad through GpioPadAccessLib: its PMode changes while its
  PADCFGLOCK bit stays set, which works only when the library unlocks the
  pad around the write and locks it again.
**/

#include <Zr/Cxx.h>

#include "HardwareProbe.h"

extern "C" {
#include <Library/GpioPadAccessLib.h>
#include <Library/IoLib.h>
}

namespace {

constexpr CHAR8 kCheck[] = "gpio";
constexpr UINT32 kPmodeShift = 10;
constexpr UINT32 kPmodeMask = 0x7;
constexpr UINT32 kGpioModeSelect = 1;  // SetGpioPadMode takes (PMode << 1) | 1
constexpr UINT32 kPadsPerDword = 32;
constexpr UINT32 kPadCfgStride = 16;

UINT32 PmodeOf(UINT32 Dw0)
{
  return (Dw0 >> kPmodeShift) & kPmodeMask;
}

ZR_GPIO_PAD_ID ProbePad(UINT32 PadNumber)
{
  UINT32 Chip = (DetectPchSeries() == ZR_PCH_SERIES_LP) ? ZR_GPIO_CHIP_PCH_LP : ZR_GPIO_CHIP_PCH_H;
  return (Chip << 24) | (ZR_PROBE_GPIO_GROUP << 16) | PadNumber;
}

/// DW0's address, for the plain write that a locked pad must refuse.
UINTN PadDw0Address(UINT32 PadNumber)
{
  UINT32 Count = 0;
  CONST ZR_GPIO_GROUP_ENTRY &Row = GetGpioGroupTable(&Count)[ZR_PROBE_GPIO_GROUP];
  return ZR_PCH_PCR_ADDRESS(Row.Community, Row.PadCfg + kPadCfgStride * PadNumber);
}

BOOLEAN PadLocked(UINT32 GroupId, UINT32 PadNumber, BOOLEAN *Locked)
{
  UINT32 Lock = 0;
  if (EFI_ERROR(ReadGpioPadCfgLock(GroupId, PadNumber / kPadsPerDword, &Lock))) {
    return FALSE;
  }
  *Locked = (Lock & (1u << (PadNumber % kPadsPerDword))) != 0;
  return TRUE;
}

}  // namespace

extern "C" BOOLEAN EFIAPI ProbeLockedPad(CONST CHAR8 *Phase, UINT32 PadNumber)
{
  ZR_GPIO_PAD_ID Pad = ProbePad(PadNumber);
  UINT32 GroupId = Pad >> 16;
  if (!IsGpioPadValid(Pad)) {
    ProbeFail(Phase, kCheck, "pad 0x%08x is not valid on this PCH", Pad);
    return FALSE;
  }
  BOOLEAN Locked = FALSE;
  if (PadLocked(GroupId, PadNumber, &Locked) && !Locked) {
    EFI_STATUS Status = LockGpioPadCfg(GroupId, PadNumber / kPadsPerDword, 1u << (PadNumber % kPadsPerDword));
    if (EFI_ERROR(Status)) {
      ProbeFail(Phase, kCheck, "LockGpioPadCfg(pad 0x%08x): %r", Pad, Status);
      return FALSE;
    }
  }
  if (!PadLocked(GroupId, PadNumber, &Locked) || !Locked) {
    ProbeFail(Phase, kCheck, "pad 0x%08x does not lock", Pad);
    return FALSE;
  }

  UINT32 Before = ReadGpioPadDw0(Pad);
  UINT32 Wanted = (PmodeOf(Before) + 1) & kPmodeMask;
  MmioWrite32(PadDw0Address(PadNumber), Before ^ (kPmodeMask << kPmodeShift));
  if (ReadGpioPadDw0(Pad) != Before) {
    ProbeFail(Phase, kCheck, "locked pad 0x%08x took a plain DW0 write", Pad);
    return FALSE;
  }

  EFI_STATUS Status = SetGpioPadMode(Pad, (Wanted << 1) | kGpioModeSelect);
  UINT32 After = ReadGpioPadDw0(Pad);
  if (EFI_ERROR(Status) || (PmodeOf(After) != Wanted)) {
    ProbeFail(Phase, kCheck, "SetGpioPadMode(pad 0x%08x, PMode %u): %r, DW0 0x%08x -> 0x%08x", Pad, Wanted, Status,
              Before, After);
    return FALSE;
  }
  if (!PadLocked(GroupId, PadNumber, &Locked) || !Locked) {
    ProbeFail(Phase, kCheck, "pad 0x%08x ended unlocked", Pad);
    return FALSE;
  }
  ProbePass(Phase, kCheck);
  return TRUE;
}
