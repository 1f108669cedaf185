/** @file
  The legacy (CSM) boot handler that the boot option library calls for BBS
  options, and the string ids of the application.
**/

#ifndef ZR_START_CHOOSER_LEGACY_BOOT_H_
#define ZR_START_CHOOSER_LEGACY_BOOT_H_

extern "C" {
#include <Library/ZrBootOptionLib.h>
}

/// Boots a BBS option through the CSM; the result goes to Option->Status.
extern "C" VOID EFIAPI LegacyBootHandler(ZR_LOAD_OPTION_RECORD *Option);

#endif
