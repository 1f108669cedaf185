/** @file
  The memory-overwrite request follows the platform state: while the
  platform's state query answers TRUE, the memory-clear request of ACPI
  still succeeds but MemoryOverwriteRequestControl keeps its value. Without
  the query the driver behaves as it always did.
**/

#include <Zr/Cxx.h>

#include "Tcg2SmmExtensions.h"

extern "C" {
#include <Library/MmServicesTableLib.h>
#include <Protocol/PlatformStateQuery.h>
}

namespace {

constinit BOOLEAN gSuppressMorWrite = FALSE;

}  // namespace

extern "C" VOID InitializeMorWriteSuppression(VOID)
{
  ZR_PLATFORM_STATE_QUERY_PROTOCOL *Query = nullptr;
  gSuppressMorWrite = !EFI_ERROR(gMmst->MmLocateProtocol(&gZrPlatformStateQueryProtocolGuid, nullptr,
                                                         reinterpret_cast<VOID **>(&Query))) &&
                      (Query != nullptr) && Query->QueryPlatformState();
}

extern "C" BOOLEAN SuppressMorWrite(VOID)
{
  return gSuppressMorWrite;
}
