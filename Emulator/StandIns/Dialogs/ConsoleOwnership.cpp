/** @file
  The platform console owner on the board: remembers which deliverable holds
  the console and logs every hand-over, so board tests can follow brackets.
**/

#include "DialogsDxe.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
}

namespace Zr::Dialogs {
namespace {

constinit EFI_GUID gOwner = {};
constinit UINTN gDepth = 0;  // nested brackets of the same owner

EFI_STATUS EFIAPI AcquireConsole(EFI_GUID *Caller)
{
  if (Caller == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if ((gDepth > 0) && !CompareGuid(&gOwner, Caller)) {
    DEBUG((DEBUG_WARN, "ZR-CONSOLE acquire %g refused: held by %g\n", Caller, &gOwner));
    return EFI_ACCESS_DENIED;
  }
  CopyGuid(&gOwner, Caller);
  gDepth++;
  DEBUG((DEBUG_INFO, "ZR-CONSOLE acquire %g depth=%d\n", Caller, gDepth));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReleaseConsole(EFI_GUID *Caller)
{
  if (Caller == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if ((gDepth == 0) || !CompareGuid(&gOwner, Caller)) {
    DEBUG((DEBUG_WARN, "ZR-CONSOLE release %g refused: not the owner\n", Caller));
    return EFI_ACCESS_DENIED;
  }
  gDepth--;
  DEBUG((DEBUG_INFO, "ZR-CONSOLE release %g depth=%d\n", Caller, gDepth));
  if (gDepth == 0) {
    ZeroMem(&gOwner, sizeof(gOwner));
  }
  return EFI_SUCCESS;
}

}  // namespace

constinit ZR_CONSOLE_OWNERSHIP_PROTOCOL gConsoleOwnership = {AcquireConsole, ReleaseConsole};

}  // namespace Zr::Dialogs
