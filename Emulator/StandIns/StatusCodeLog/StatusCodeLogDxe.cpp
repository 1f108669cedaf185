/** @file
  Status-code log of the board (DXE): every status code that the maker's
  modules report through the DXE status-code router becomes one debug-log
  line, so that board tests can read them.
**/

#include "StatusCodeLine.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ReportStatusCodeHandler.h>
}

namespace {

constinit EFI_RSC_HANDLER_PROTOCOL *gRouter = nullptr;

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

/// The router outlives boot services; this driver does not.
VOID EFIAPI StopLogging(EFI_EVENT Event, VOID *Context)
{
  (VOID) Event;
  (VOID) Context;
  if (gRouter != nullptr) {
    gRouter->Unregister(LogStatusCode);
    gRouter = nullptr;
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI StatusCodeLogDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiRscHandlerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gRouter));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_EVENT ExitEvent = nullptr;
  Status = gBS->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, StopLogging, nullptr, &ExitEvent);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // At TPL_HIGH_LEVEL the router calls at once, in the reporter's context,
  // so lines keep their order with the rest of the debug log.
  Status = gRouter->Register(LogStatusCode, TPL_HIGH_LEVEL);
  if (EFI_ERROR(Status)) {
    gBS->CloseEvent(ExitEvent);
  }
  return Status;
}
