/** @file
  The launch record that replaces the recovery load-option codes.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/ZrBootOptionLib.h>
}

namespace {
constinit ZR_LAUNCH_RECORD gLaunchRecord = {};
constinit ZR_RECOVERY_REQUEST_RECORD gRequest = {};
}  // namespace

extern "C" VOID EFIAPI SetLaunchRequestRecord(CONST ZR_RECOVERY_REQUEST_RECORD *Request)
{
  if (Request == nullptr) {
    ZeroMem(&gRequest, sizeof(gRequest));
  } else {
    CopyMem(&gRequest, Request, sizeof(gRequest));
  }
}

extern "C" VOID EFIAPI ReplaceLaunchOptions(EFI_LOADED_IMAGE_PROTOCOL *LoadedImage)
{
  UINT16 Code = 0;
  if ((LoadedImage == nullptr) || (LoadedImage->LoadOptionsSize != sizeof(Code)) ||
      (LoadedImage->LoadOptions == nullptr)) {
    return;
  }
  CopyMem(&Code, LoadedImage->LoadOptions, sizeof(Code));
  if ((Code != ZR_LAUNCH_CODE_RECOVERY) && (Code != ZR_LAUNCH_CODE_RECOVERY_ALT)) {
    return;
  }
  gLaunchRecord.Code = Code;
  gLaunchRecord.Request = gRequest;
  LoadedImage->LoadOptions = &gLaunchRecord;
  LoadedImage->LoadOptionsSize = sizeof(gLaunchRecord);
}
