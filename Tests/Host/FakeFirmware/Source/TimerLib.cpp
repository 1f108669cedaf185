/** @file
  The host TimerLib on virtual time. Delays cost nothing but move the
  clock, so a two-second timeout runs in no time. The performance counter
  is the ACPI PM timer's: 3.579545 MHz, 24 bits wide, and each read takes a
  microsecond, as a port read of the timer does on the board.
**/

#include "Services.h"

extern "C" {
#include <Library/TimerLib.h>
}

using Zr::Host::Fw;

namespace {

constexpr UINT64 kFrequency = 3579545;
constexpr UINT64 kCounterMask = 0xFFFFFF;
constexpr UINT64 kReadCostNs = 1000;

UINT64 TicksOf(UINT64 Nanoseconds)
{
  return static_cast<UINT64>((static_cast<unsigned __int128>(Nanoseconds) * kFrequency) / 1000000000u);
}

}  // namespace

extern "C" {

UINTN EFIAPI MicroSecondDelay(UINTN MicroSeconds)
{
  Fw().Advance(static_cast<UINT64>(MicroSeconds) * 1000);
  return MicroSeconds;
}

UINTN EFIAPI NanoSecondDelay(UINTN NanoSeconds)
{
  Fw().Advance(NanoSeconds);
  return NanoSeconds;
}

UINT64 EFIAPI GetPerformanceCounter(VOID)
{
  Fw().Advance(kReadCostNs);
  return TicksOf(Fw().NowNs()) & kCounterMask;
}

UINT64 EFIAPI GetPerformanceCounterProperties(UINT64 *StartValue, UINT64 *EndValue)
{
  if (StartValue != nullptr) {
    *StartValue = 0;
  }
  if (EndValue != nullptr) {
    *EndValue = kCounterMask;
  }
  return kFrequency;
}

UINT64 EFIAPI GetTimeInNanoSecond(UINT64 Ticks)
{
  return static_cast<UINT64>((static_cast<unsigned __int128>(Ticks) * 1000000000u) / kFrequency);
}
}
