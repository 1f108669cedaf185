/** @file
  The error signal as the board data driver offers it.
**/

#include "BoardData.h"

extern "C" {
#include <Library/ErrorSignalLib.h>
#include <Library/IoLib.h>
}

namespace BoardData {

extern "C" EFI_STATUS EFIAPI SignalErrorCode(UINT32 Major, UINT32 Minor)
{
  IoWrite8(ZR_POST_CODE_PORT, ZR_ERROR_SIGNAL_POST_CODE);
  PlayErrorPattern(Major, Minor);
  return EFI_SUCCESS;
}

}  // namespace BoardData
