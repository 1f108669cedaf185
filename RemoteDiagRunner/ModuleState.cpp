/** @file
  The module state of the remote diagnostics and its protocol.
**/

#include "RemoteDiagRunner.h"

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
}

namespace Diag {

constinit BOOLEAN gAutomaticMode = FALSE;
constinit UINT8 gMessageTimeout = 0;
constinit EFI_HII_HANDLE gStrings = nullptr;
constinit ZR_REMOTE_DIAGNOSTICS_PROTOCOL gRemoteDiagnostics = {GetDiagnosticsVersion, ExecuteDiagnostics};

EFI_STATUS EFIAPI GetDiagnosticsVersion(ZR_REMOTE_DIAGNOSTICS_PROTOCOL *This, CHAR8 **Version)
{
  if (Version == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  constexpr UINTN kVersionSize = 20;
  *Version = static_cast<CHAR8 *>(AllocateZeroPool(kVersionSize));
  if (*Version == nullptr) {
    return EFI_ABORTED;
  }
  AsciiSPrint(*Version, kVersionSize, "%d-%d-%d", 7, 5, 858);
  return EFI_SUCCESS;
}

}  // namespace Diag
