/** @file
  Where the reports come from: PEI's HOBs, the DXE list and the SMM handler.
**/

#include "PostError.h"

#include <Zr/Scopes.h>

extern "C" {
#include <Guid/PostErrorSmmMessage.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/ErrorReportList.h>
}

namespace PostError {
namespace {

#pragma pack(push, 1)
struct SmmRequestMessage {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;
  ZR_POST_ERROR_SMM_REQUEST Body;
};
#pragma pack(pop)
static_assert(sizeof(SmmRequestMessage) == 56);

constinit LIST_ENTRY *mDxeList = nullptr;

LIST_ENTRY *DxeReportList()
{
  if (mDxeList == nullptr) {
    VOID *Interface = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gZrErrorReportListProtocolGuid, nullptr, &Interface))) {
      mDxeList = static_cast<LIST_ENTRY *>(Interface);
    }
  }
  return mDxeList;
}

/// One request to the handler; the answer is copied back into Request.
EFI_STATUS SendSmmRequest(ZR_POST_ERROR_SMM_REQUEST *Request)
{
  SmmRequestMessage *Message = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(reinterpret_cast<VOID **>(&Message), sizeof(*Message));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CopyGuid(&Message->HeaderGuid, &gZrPostErrorSmmMessageGuid);
  Message->MessageLength = sizeof(ZR_POST_ERROR_SMM_REQUEST);
  Message->Body = *Request;
  UINTN Size = sizeof(*Message);
  Status = SmmCommunicateAndRecycle(Message, &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *Request = Message->Body;
  return EFI_SUCCESS;
}

ZR_POST_ERROR_SMM_REQUEST NewRequest(UINT8 Function)
{
  ZR_POST_ERROR_SMM_REQUEST Request = {};
  Request.Function = Function;
  Request.Status = EFI_NOT_FOUND;
  return Request;
}

}  // namespace

BOOLEAN HasErrorReports()
{
  LIST_ENTRY *List = DxeReportList();
  if ((List != nullptr) && !IsListEmpty(List)) {
    return TRUE;
  }
  {
    Zr::CommBufferScope Borrowed;
    ZR_POST_ERROR_SMM_REQUEST Probe = NewRequest(ZR_POST_ERROR_SMM_PROBE);
    if (!EFI_ERROR(SendSmmRequest(&Probe)) && (Probe.Status == EFI_SUCCESS)) {
      return TRUE;
    }
  }
  return GetFirstGuidHob(&gZrPeiErrorReportHobGuid) != nullptr;
}

VOID CollectHobReports(ReportLists &Lists)
{
  for (VOID *Hob = GetFirstGuidHob(&gZrPeiErrorReportHobGuid); Hob != nullptr;
       Hob = GetNextGuidHob(&gZrPeiErrorReportHobGuid, GET_NEXT_HOB(Hob))) {
    if (GET_GUID_HOB_DATA_SIZE(Hob) < sizeof(ZR_ERROR_REPORT_RECORD)) {
      continue;
    }
    ZR_ERROR_REPORT_RECORD Record;
    CopyMem(&Record, GET_GUID_HOB_DATA(Hob), sizeof(Record));
    AddErrorReport(Lists, Record.Type, Record.Value);
  }
}

VOID CollectDxeReports(ReportLists &Lists)
{
  LIST_ENTRY *List = DxeReportList();
  if (List == nullptr) {
    return;
  }
  for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link); Link = GetNextNode(List, Link)) {
    const auto *Node = BASE_CR(Link, ZR_ERROR_REPORT_LIST_NODE, Link);
    AddErrorReport(Lists, Node->Record.Type, Node->Record.Value);
  }
}

VOID CollectSmmReports(ReportLists &Lists)
{
  Zr::CommBufferScope Borrowed;
  ZR_POST_ERROR_SMM_REQUEST Fetch = NewRequest(ZR_POST_ERROR_SMM_FETCH);
  if (EFI_ERROR(SendSmmRequest(&Fetch)) || (Fetch.Status != EFI_BUFFER_TOO_SMALL) || (Fetch.DataSize == 0) ||
      (Fetch.DataSize > MAX_UINTN)) {
    return;
  }
  UINTN Capacity = static_cast<UINTN>(Fetch.DataSize);
  VOID *Data = nullptr;
  if (EFI_ERROR(AcquireCommBuffer(&Data, Capacity))) {
    return;
  }
  Fetch.DataAddress = reinterpret_cast<UINTN>(Data);
  Fetch.Status = EFI_NOT_FOUND;
  if (EFI_ERROR(SendSmmRequest(&Fetch)) || (Fetch.Status != EFI_SUCCESS)) {
    return;
  }
  // The handler states the size it filled; it is believed only inside the buffer lent.
  UINTN Filled = (Fetch.DataSize < Capacity) ? static_cast<UINTN>(Fetch.DataSize) : Capacity;
  WalkSmmEntries(Zr::ByteView(static_cast<CONST UINT8 *>(Data), Filled),
                 [&Lists](UINT32 Type, UINT32 Value) { AddErrorReport(Lists, Type, Value); });
}

}  // namespace PostError
