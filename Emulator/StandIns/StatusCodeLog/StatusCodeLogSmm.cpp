/** @file
  Status-code log of the board (SMM): the same lines for status codes that
  SMM modules report through the SMM status-code router.
**/

#include "StatusCodeLine.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmReportStatusCodeHandler.h>
}

namespace {

EFI_STATUS EFIAPI LogStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                                EFI_GUID *CallerId, EFI_STATUS_CODE_DATA *Data)
{
  (VOID) Instance;
  (VOID) CallerId;
  if (Zr::StatusLog::IsKept(Type, Value, Data)) {
    CHAR8 Line[Zr::StatusLog::kLineSize];
    Zr::StatusLog::FormatLine(Type, Value, Zr::StatusLog::ExtendedData(Data), Zr::Span<CHAR8>(Line));
    DEBUG((DEBUG_INFO, "%a\n", Line));
  }
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI StatusCodeLogSmmEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_SMM_RSC_HANDLER_PROTOCOL *Router = nullptr;
  EFI_STATUS Status =
    gSmst->SmmLocateProtocol(&gEfiSmmRscHandlerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Router));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Router->Register(LogStatusCode);
}
