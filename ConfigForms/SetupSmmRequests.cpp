/** @file
  Sends the factory-data and setup-query messages through the SMM call
  client's communication region buffers.
**/

#include "SetupSmmRequests.h"
#include <Zr/Scopes.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/ZrCommonLib.h>
}

extern "C" EFI_GUID gZrFactoryDataSmmRequestGuid;
extern "C" EFI_GUID gZrSetupSmmQueryGuid;

EFI_STATUS SendFactoryDataSmmRequest(FactoryDataRequest *Request)
{
  if (Request == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::CommBufferScope Scope;
  VOID *Buffer = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(&Buffer, sizeof(FactoryDataCommBuffer));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Text = nullptr;
  if (Request->Data != nullptr) {
    Status = AcquireCommBufferCopy(&Text, StrSize(Request->Data), Request->Data);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  auto *Message = static_cast<FactoryDataCommBuffer *>(Buffer);
  ZeroMem(Message, sizeof(*Message));
  CopyGuid(&Message->HeaderGuid, &gZrFactoryDataSmmRequestGuid);
  Message->MessageLength = sizeof(FactoryDataMessage);
  Message->Message.Function = Request->Function;
  Message->Message.Data = reinterpret_cast<UINTN>(Text);
  Message->Message.Status = EFI_INVALID_PARAMETER;
  UINTN Size = sizeof(FactoryDataCommBuffer);
  SmmCommunicateAndRecycle(Message, &Size);
  Request->Status = static_cast<EFI_STATUS>(Message->Message.Status);
  return Request->Status;
}

VOID SendSetupSmmQuery(UINT8 Buffer[2])
{
  Zr::CommBufferScope Scope;
  VOID *Raw = nullptr;
  if (EFI_ERROR(AcquireCommBuffer(&Raw, sizeof(SetupQueryCommBuffer)))) {
    return;
  }
  auto *Message = static_cast<SetupQueryCommBuffer *>(Raw);
  CopyGuid(&Message->HeaderGuid, &gZrSetupSmmQueryGuid);
  Message->MessageLength = 2;
  Message->Command = Buffer[0];
  Message->Result = 0;
  UINTN Size = sizeof(SetupQueryCommBuffer);
  SmmCommunicateAndRecycle(Message, &Size);
  Buffer[0] = Message->Command;
  Buffer[1] = Message->Result;
}
