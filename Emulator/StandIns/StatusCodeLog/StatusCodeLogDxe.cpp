/** @file
  Status-code log of the board (DXE): every status code that the maker's
  modules report through the DXE status-code router becomes one debug-log
  line, so that board tests can read them.
**/

#include "StatusCodeLine.h"
#include "StatusCodeListener.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ReportStatusCodeHandler.h>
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

extern "C" EFI_STATUS EFIAPI StatusCodeLogDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  // At TPL_HIGH_LEVEL the router calls at once, in the reporter's context,
  // so lines keep their order with the rest of the debug log.
  return ListenToStatusCodesUntilExit(LogStatusCode, TPL_HIGH_LEVEL);
}
