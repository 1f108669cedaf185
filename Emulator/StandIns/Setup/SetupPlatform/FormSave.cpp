/** @file
  The form save: submits the browser's changes of every formset and
  commits the pending password changes; the setup driver then restarts.
**/

#include "SetupPlatform.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/FormBrowserEx2.h>
}

namespace SetupPlatform {

namespace {

BOOLEAN SubmitAll()
{
  EDKII_FORM_BROWSER_EXTENSION2_PROTOCOL *Browser = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEdkiiFormBrowserEx2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Browser)))) {
    return FALSE;
  }
  EFI_STATUS Status = Browser->ExecuteAction(BROWSER_ACTION_SUBMIT, 0);
  DEBUG((DEBUG_INFO, "ZR-SETUP changes submitted: %r\n", Status));
  if (EFI_ERROR(Status)) {
    return FALSE;
  }
  FinishPendingCredentials(TRUE);
  return TRUE;
}

BOOLEAN EFIAPI SaveChanges(ZR_FORM_SAVE_PROTOCOL *)
{
  return SubmitAll();
}

BOOLEAN EFIAPI SaveChangesForRestart()
{
  return SubmitAll();
}

}  // namespace

constinit ZR_FORM_SAVE_PROTOCOL gFormSave = {SaveChanges, SaveChangesForRestart};

}  // namespace SetupPlatform
