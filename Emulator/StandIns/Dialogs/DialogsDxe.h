/** @file
  The interfaces that the dialog stand-in installs.
**/

#ifndef ZR_STANDINS_DIALOGS_DXE_H_
#define ZR_STANDINS_DIALOGS_DXE_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/ConfirmDialog.h>
#include <Protocol/ConsoleOwnership.h>
#include <Protocol/DialogService.h>
}

namespace Zr::Dialogs {

extern ZR_DIALOG_SERVICE_PROTOCOL gDialogService;
extern ZR_CONFIRM_DIALOG_PROTOCOL gConfirmDialog;
extern ZR_CONSOLE_OWNERSHIP_PROTOCOL gConsoleOwnership;

}  // namespace Zr::Dialogs

#endif
