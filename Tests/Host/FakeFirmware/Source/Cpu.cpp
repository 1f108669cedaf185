/** @file
  The processor functions of BaseLib that have no C form in EDK II, for
  the host: interrupts are a flag, the time stamp counter is virtual time,
  MSRs hold what a test set (SetMsr), and CpuDeadLoop throws DeadLoop so
  the test can see it.
**/

#include "Services.h"

#include <atomic>
#include <map>

extern "C" {
#include <Library/BaseLib.h>
}

using Zr::Host::Fw;

namespace {
BOOLEAN gInterrupts = TRUE;

std::map<UINT32, UINT64> &Msrs()
{
  static std::map<UINT32, UINT64> Registers;
  return Registers;
}
}  // namespace

namespace Zr::Host {

VOID SetMsr(UINT32 Index, UINT64 Value)
{
  Msrs()[Index] = Value;
}

}  // namespace Zr::Host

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

/// MSRs read as a test set them, 0 otherwise.
UINT64 EFIAPI AsmReadMsr64(UINT32 Index)
{
  auto Found = Msrs().find(Index);
  return (Found == Msrs().end()) ? 0 : Found->second;
}

UINT64 EFIAPI AsmWriteMsr64(UINT32 Index, UINT64 Value)
{
  Msrs()[Index] = Value;
  return Value;
}
}
