/** @file
  Library probe, SMM side: the SMI handler that the DXE probe's SmmCall
  reaches. It takes the call message apart as untrusted input: the message
  body is copied into SMRAM once, the payload range is checked to lie
  outside SMRAM before it is read or written, and only then is it answered.
**/

#include "ProbeAnswers.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

/// The body of the SMM call message, behind the communicate header.
#pragma pack(push, 1)
struct CallBody {
  UINT64 PayloadAddress;
  UINT32 PayloadSize;
  UINT32 Function;
  EFI_STATUS Status;
};
#pragma pack(pop)

constexpr UINTN kHeaderSize = OFFSET_OF(ZR_SMM_CALL_MESSAGE, PayloadAddress);
static_assert(sizeof(CallBody) == ZR_SMM_CALL_BODY_SIZE, "SMM call body");
static_assert(OFFSET_OF(CallBody, PayloadSize) == OFFSET_OF(ZR_SMM_CALL_MESSAGE, PayloadSize) - kHeaderSize);
static_assert(OFFSET_OF(CallBody, Function) == OFFSET_OF(ZR_SMM_CALL_MESSAGE, Function) - kHeaderSize);
static_assert(OFFSET_OF(CallBody, Status) == OFFSET_OF(ZR_SMM_CALL_MESSAGE, Status) - kHeaderSize);

// SMRAM copies: what the handler reads never changes under it.
constinit UINT8 gPayload[Zr::Probe::kMaxPayload] = {};
constinit UINT8 gAnswer[Zr::Probe::kMaxPayload] = {};

/// Checks the payload range and answers; Body receives Status and PayloadSize.
VOID Serve(CallBody &Body)
{
  UINTN Size = Body.PayloadSize;
  if ((Size == 0) || (Size > Zr::Probe::kMaxPayload) || (Body.PayloadAddress == 0) ||
      !SmmIsBufferOutsideSmmValid(Body.PayloadAddress, Size)) {
    DEBUG((DEBUG_ERROR, "ZR-PROBE-SMM refused payload 0x%lx+0x%x\n", Body.PayloadAddress, Body.PayloadSize));
    Body.Status = EFI_ACCESS_DENIED;
    return;
  }
  auto *Shared = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Body.PayloadAddress));
  CopyMem(gPayload, Shared, Size);

  UINTN Produced = 0;
  Body.Status = Zr::Probe::Answer(static_cast<UINT8>(Body.Function & 0xFF), Zr::ByteView(gPayload, Size),
                                  Zr::MutableByteView(gAnswer, Size), &Produced);
  if (Body.Status == EFI_SUCCESS) {
    CopyMem(Shared, gAnswer, Produced);  // Produced <= Size, checked above
  }
  if ((Body.Status == EFI_SUCCESS) || (Body.Status == EFI_BUFFER_TOO_SMALL)) {
    Body.PayloadSize = static_cast<UINT32>(Produced);
  }
}

EFI_STATUS EFIAPI ProbeHandler(EFI_HANDLE DispatchHandle, CONST VOID *Context, VOID *CommBuffer, UINTN *CommBufferSize)
{
  (VOID) DispatchHandle;
  (VOID) Context;
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr)) {
    return EFI_SUCCESS;
  }
  UINTN Size = *CommBufferSize;
  if ((Size < sizeof(CallBody)) || !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), Size)) {
    DEBUG((DEBUG_ERROR, "ZR-PROBE-SMM refused message of %d bytes\n", Size));
    return EFI_SUCCESS;
  }
  CallBody Body;
  CopyMem(&Body, CommBuffer, sizeof(Body));
  Serve(Body);
  DEBUG((DEBUG_INFO, "ZR-PROBE-SMM function %d -> %r size=%d\n", Body.Function & 0xFF, Body.Status, Body.PayloadSize));
  auto *Answered = static_cast<CallBody *>(CommBuffer);
  Answered->Status = Body.Status;
  Answered->PayloadSize = Body.PayloadSize;
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI LibraryProbeSmmEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_HANDLE Dispatch = nullptr;
  // The probe's own file GUID names its handler; the DXE probe's SmmCall is
  // built with the same GUID as its handler GUID.
  return gSmst->SmiHandlerRegister(ProbeHandler, &gEfiCallerIdGuid, &Dispatch);
}
