/** @file
  The processor functions of BaseLib that have no C form in EDK II, for
  the host: interrupts are a flag, the time stamp counter is virtual time,
  and CpuDeadLoop throws DeadLoop so the test can see it.
**/

#include "Services.h"

#include <atomic>

extern "C" {
#include <Library/BaseLib.h>
}

using Zr::Host::Fw;

namespace {
BOOLEAN gInterrupts = TRUE;
}

extern "C" {

VOID EFIAPI CpuDeadLoop(VOID)
{
  throw Zr::Host::DeadLoop{};
}

VOID EFIAPI CpuPause(VOID)
{
  Fw().Advance(10);
}

VOID EFIAPI CpuBreakpoint(VOID)
{
  ZR_FAKE_FAULT("CpuBreakpoint");
}

VOID EFIAPI MemoryFence(VOID)
{
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

VOID EFIAPI EnableInterrupts(VOID)
{
  gInterrupts = TRUE;
}

VOID EFIAPI DisableInterrupts(VOID)
{
  gInterrupts = FALSE;
}

BOOLEAN EFIAPI GetInterruptState(VOID)
{
  return gInterrupts;
}

VOID EFIAPI EnableDisableInterrupts(VOID)
{
  gInterrupts = FALSE;
}

UINT64 EFIAPI AsmReadTsc(VOID)
{
  return Fw().NowNs();
}
}
