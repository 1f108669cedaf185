/** @file
  The messages to the recovery SMM handler: fetching the request record and
  telling it that a request was accepted, started, cancelled or finished.
**/

#include "ReimageAgent.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Recovery {
namespace {

constinit ZR_RECOVERY_REQUEST_RECORD gRequest = {};
constinit UINT8 gNoPendingWorkAtEndOfDxe = 0;

EFI_STATUS Send(UINT8 Function, CONST UINT8 *RequestRecord, UINT8 Type, UINT32 Source)
{
  ZR_RECOVERY_SMM_RECORD Record = {};
  Record.Type = Type;
  Record.Source = Source;
  Record.NoPendingWorkAtEndOfDxe = gNoPendingWorkAtEndOfDxe;
  if (RequestRecord != nullptr) {
    CopyMem(&Record.RequestRecord, RequestRecord, sizeof(Record.RequestRecord));
  }
  UINT32 Size = sizeof(Record);
  EFI_STATUS Status = SmmCall(Function, &Record, &Size);
  if (!EFI_ERROR(Status) && (Size >= OFFSET_OF(ZR_RECOVERY_SMM_RECORD, ResetRequired) + 1) &&
      (Record.ResetRequired != 0)) {
    ResetPlatform(EfiResetCold);
  }
  return Status;
}

}  // namespace

EFI_STATUS SendRecoverySmmRequest(UINT8 Function, CONST UINT8 *RequestRecord, UINT8 Type)
{
  return Send(Function, RequestRecord, Type, 0);
}

EFI_STATUS SendRecoveryFinished(CONST UINT8 *RequestRecord, UINT8 Type, UINT32 Source)
{
  return Send(ZR_RECOVERY_SMM_FINISHED, RequestRecord, Type, Source);
}

EFI_STATUS FetchRecoveryRequest()
{
  ZR_RECOVERY_SMM_RECORD Record = {};
  UINT32 Size = sizeof(Record);
  EFI_STATUS Status = SmmCall(ZR_RECOVERY_SMM_FETCH_REQUEST, &Record, &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Size != sizeof(Record)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  gRequest = Record.RequestRecord;
  return EFI_SUCCESS;
}

UINT8 *ModuleRequestRecord()
{
  return gRequest.Bytes;
}

VOID SetNoPendingWorkAtEndOfDxe()
{
  gNoPendingWorkAtEndOfDxe = 1;
}

}  // namespace Recovery
