/** @file
  The platform's recovery SMM handler on the emulated board. It hands out a
  request record (function 4) and records the other notices in the debug
  log as "ZR-RECOVERY smm function=F type=T source=S", so that board tests
  can follow a run. It never asks for a reset.
**/

extern "C" {
#include <Guid/RecoverySmmRecord.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

/// The SmmCall body that follows the communication header.
struct CallBody {
  UINT64 PayloadAddress;
  UINT32 PayloadSize;
  UINT32 Function;
  EFI_STATUS Status;
};
static_assert(sizeof(CallBody) == ZR_SMM_CALL_BODY_SIZE, "SmmCall body");

/// What the emulated handler hands out: recognisable, the same every boot.
constexpr UINT8 kRequestPattern[ZR_RECOVERY_REQUEST_RECORD_SIZE] = {'Z', 'R', '-', 'R', 'E', 'Q', 1,  2,  3,  4,  5,
                                                                    6,   7,   8,   9,   10,  11,  12, 13, 14, 15, 16,
                                                                    17,  18,  19,  20,  21,  22,  23, 24, 25, 26};

EFI_STATUS Answer(UINT32 Function, ZR_RECOVERY_SMM_RECORD *Record)
{
  switch (Function) {
  case ZR_RECOVERY_SMM_FETCH_REQUEST:
    CopyMem(Record->RequestRecord.Bytes, kRequestPattern, sizeof(kRequestPattern));
    return EFI_SUCCESS;
  case ZR_RECOVERY_SMM_ACCEPTED:
  case ZR_RECOVERY_SMM_STARTED:
  case ZR_RECOVERY_SMM_CANCELLED:
  case ZR_RECOVERY_SMM_FINISHED: Record->ResetRequired = 0; return EFI_SUCCESS;
  default: return EFI_UNSUPPORTED;
  }
}

EFI_STATUS EFIAPI OnRecoveryRequest(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) || (*CommBufferSize < sizeof(CallBody)) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), *CommBufferSize)) {
    return EFI_SUCCESS;
  }
  CallBody Body;
  CopyMem(&Body, CommBuffer, sizeof(Body));
  ZR_RECOVERY_SMM_RECORD Record;
  ZeroMem(&Record, sizeof(Record));
  if ((Body.PayloadAddress == 0) || (Body.PayloadSize != sizeof(Record)) ||
      !SmmIsBufferOutsideSmmValid(static_cast<UINTN>(Body.PayloadAddress), sizeof(Record))) {
    Body.Status = EFI_INVALID_PARAMETER;
  } else {
    // Copied in once, so that the caller cannot change it while it is read.
    CopyMem(&Record, reinterpret_cast<VOID *>(static_cast<UINTN>(Body.PayloadAddress)), sizeof(Record));
    Body.Status = Answer(Body.Function & 0xFF, &Record);
    CopyMem(reinterpret_cast<VOID *>(static_cast<UINTN>(Body.PayloadAddress)), &Record, sizeof(Record));
  }
  CopyMem(CommBuffer, &Body, sizeof(Body));
  DEBUG((DEBUG_INFO, "ZR-RECOVERY smm function=%u type=%u source=%u pending=%u: %r\n", Body.Function & 0xFF,
         Record.Type, Record.Source, Record.NoPendingWorkAtEndOfDxe, Body.Status));
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RecoverySmmStandInEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_HANDLE Handle = nullptr;
  return gSmst->SmiHandlerRegister(OnRecoveryRequest, &gZrRecoverySmmRequestGuid, &Handle);
}
