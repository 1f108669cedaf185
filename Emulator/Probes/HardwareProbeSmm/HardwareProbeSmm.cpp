/** @file
  The board's hardware probe in SMM: EC RAM at the entry point, then EC RAM,
  a locked GPIO pad and an upper CMOS byte at SMM ReadyToLock, when SMM runs
  with the PCI resources of the finished enumeration, and EC RAM once more
  in a later SMI, after the SMM core has applied its memory protections.
**/

#include <Zr/Cxx.h>

#include "../HardwareProbeLib/HardwareProbe.h"
#include "FwCfgPorts.h"

extern "C" {
#include <Protocol/SmmReadyToLock.h>
#include <Library/SmmServicesTableLib.h>
}

namespace {

constexpr CHAR8 kPhase[] = "smm";

// Root SMI handler calls since ReadyToLock. The protections come at the end
// of the SMI that signals the lock, so the second call is surely after them.
constexpr UINT32 kLateSmi = 2;
constinit UINT32 gSmisSinceLock = 0;
constinit BOOLEAN gLocked = FALSE;

EFI_STATUS EFIAPI OnSmmReadyToLock(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  gLocked = TRUE;
  ProbeEcRam(kPhase, "ec", ZR_PROBE_EC_SMM_LOCK, ZR_PROBE_EC_SMM_LOCK_VALUE);
  ProbeLockedPad(kPhase, ZR_PROBE_GPIO_PAD_SMM);
  ProbeUpperCmosByte(kPhase, ZR_PROBE_CMOS_SMM, ZR_PROBE_CMOS_SMM_VALUE);
  return EFI_SUCCESS;
}

/// Sees every SMI; probes once in the first one after the protections.
EFI_STATUS EFIAPI OnAnySmi(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  if (gLocked && (gSmisSinceLock < kLateSmi) && (++gSmisSinceLock == kLateSmi)) {
    ProbeEcRam(kPhase, "late-ec", ZR_PROBE_EC_SMM_LATE, ZR_PROBE_EC_SMM_LATE_VALUE);
  }
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI HardwareProbeSmmEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  CHAR8 List[64];
  UINTN Size = 0;
  if (!Zr::Probe::ReadFwCfgFile(ZR_PROBE_FW_CFG_FILE, List, sizeof(List), &Size) ||
      !ProbeListNames(List, Size, ZR_PROBE_WORD)) {
    return EFI_SUCCESS;
  }
  ProbeEcRam(kPhase, "entry-ec", ZR_PROBE_EC_SMM_ENTRY, ZR_PROBE_EC_SMM_ENTRY_VALUE);

  VOID *Registration = nullptr;
  EFI_STATUS Status =
    gSmst->SmmRegisterProtocolNotify(&gEfiSmmReadyToLockProtocolGuid, OnSmmReadyToLock, &Registration);
  if (EFI_ERROR(Status)) {
    ProbeFail(kPhase, "ec", "no SMM ReadyToLock notification: %r", Status);
    return EFI_SUCCESS;
  }
  EFI_HANDLE Handler = nullptr;
  Status = gSmst->SmiHandlerRegister(OnAnySmi, nullptr, &Handler);
  if (EFI_ERROR(Status)) {
    ProbeFail(kPhase, "late-ec", "no root SMI handler: %r", Status);
  }
  return EFI_SUCCESS;
}
