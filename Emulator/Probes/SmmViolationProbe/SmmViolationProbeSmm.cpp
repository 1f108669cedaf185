/** @file
  SMM violation probe. Software SMIs raise, inside SMM:
    0xD0  a write into the probe's own code, which is read-only in SMRAM;
    0xD1  a general-protection fault (a non-canonical address);
    0xD2  an instruction fetch from boot-services code outside SMRAM;
    0xD3  a read of boot-services data outside SMRAM;
    0xD4  no fault: every other processor is asked to answer, which shows
          that they all left SMM after an earlier violation and came back.
  Each line on the debug port says what is about to happen.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/SynchronizationLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SmmSwDispatch2.h>
}

namespace {

enum Request : UINT8 { WriteCode = 0xD0, GeneralProtection, FetchOutside, ReadOutside, Answer };

constexpr UINT64 NonCanonical = 0x8000000000000000ull;
constexpr UINT8 Return = 0xC3;
constexpr UINTN AnswerWaitMicroseconds = 200000;
constexpr UINTN StepMicroseconds = 1000;

constinit UINT8 *gOutsideCode = nullptr;  // boot-services code: one RET
constinit volatile UINT64 *gOutsideData = nullptr;
constinit volatile UINT32 gAnswers = 0;

VOID EFIAPI CountAnswer(VOID *)
{
  InterlockedIncrement(&gAnswers);
}

/// Asks every other processor to run CountAnswer; those that are not in SMM yet are waited for.
VOID ReportAnswers()
{
  gAnswers = 0;
  UINTN Asked = 0;
  for (UINTN Index = 0; Index < gSmst->NumberOfCpus; Index++) {
    if (Index == gSmst->CurrentlyExecutingCpu) {
      continue;
    }
    for (UINTN Waited = 0; Waited < AnswerWaitMicroseconds; Waited += StepMicroseconds) {
      if (!EFI_ERROR(gSmst->SmmStartupThisAp(CountAnswer, Index, nullptr))) {
        Asked++;
        break;
      }
      MicroSecondDelay(StepMicroseconds);
    }
  }
  for (UINTN Waited = 0; (gAnswers < Asked) && (Waited < AnswerWaitMicroseconds); Waited += StepMicroseconds) {
    MicroSecondDelay(StepMicroseconds);
  }
  DEBUG((DEBUG_INFO, "ZR-PROBE smm-answer cpus=%u answered=%u\n", static_cast<UINT32>(gSmst->NumberOfCpus),
         static_cast<UINT32>(gAnswers)));
}

EFI_STATUS EFIAPI OnRequest(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *)
{
  auto *Context = static_cast<EFI_SMM_SW_CONTEXT *>(CommBuffer);
  if (Context == nullptr) {
    return EFI_SUCCESS;
  }
  switch (Context->CommandPort) {
  case WriteCode: {
    auto *Code = reinterpret_cast<volatile UINT8 *>(&OnRequest);
    DEBUG((DEBUG_INFO, "ZR-PROBE smm-violation write-code at=0x%lx\n", reinterpret_cast<UINT64>(Code)));
    *Code = Return;
    break;
  }
  case GeneralProtection:
    DEBUG((DEBUG_INFO, "ZR-PROBE smm-violation general-protection\n"));
    (VOID) * reinterpret_cast<volatile UINT64 *>(NonCanonical);
    break;
  case FetchOutside:
    DEBUG((DEBUG_INFO, "ZR-PROBE smm-violation fetch-outside at=0x%lx\n", reinterpret_cast<UINT64>(gOutsideCode)));
    reinterpret_cast<VOID (*)()>(gOutsideCode)();
    break;
  case ReadOutside:
    DEBUG((DEBUG_INFO, "ZR-PROBE smm-violation read-outside at=0x%lx\n", reinterpret_cast<UINT64>(gOutsideData)));
    DEBUG((DEBUG_INFO, "ZR-PROBE smm-read value=0x%lx\n", *gOutsideData));
    break;
  case Answer: ReportAnswers(); return EFI_SUCCESS;
  default: return EFI_SUCCESS;
  }
  DEBUG((DEBUG_INFO, "ZR-PROBE smm-violation passed\n"));
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SmmViolationProbeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  VOID *Code = nullptr;
  VOID *Data = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesCode, 16, &Code)) ||
      EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, sizeof(UINT64), &Data))) {
    return EFI_OUT_OF_RESOURCES;
  }
  gOutsideCode = static_cast<UINT8 *>(Code);
  *gOutsideCode = Return;
  gOutsideData = static_cast<UINT64 *>(Data);
  *gOutsideData = 0x5A5A5A5A;

  EFI_SMM_SW_DISPATCH2_PROTOCOL *Dispatch = nullptr;
  EFI_STATUS Status =
    gSmst->SmmLocateProtocol(&gEfiSmmSwDispatch2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Dispatch));
  for (UINT8 Value = WriteCode; !EFI_ERROR(Status) && (Value <= Answer); Value++) {
    EFI_SMM_SW_REGISTER_CONTEXT Context = {Value};
    EFI_HANDLE Handle = nullptr;
    Status = Dispatch->Register(Dispatch, OnRequest, &Context, &Handle);
  }
  return Status;
}
