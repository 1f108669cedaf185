/** @file
  The parts of the boot-menu stand-in.
**/

#ifndef ZR_STAND_IN_BOOT_MENU_H_
#define ZR_STAND_IN_BOOT_MENU_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/FileChooser.h>
#include <Protocol/HiddenVolumeLabel.h>
#include <Protocol/InteractiveMode.h>
}

namespace StandIn {

extern ZR_FILE_CHOOSER_PROTOCOL gFileChooser;
extern ZR_HIDDEN_VOLUME_LABEL_PROTOCOL gHiddenLabels;
extern ZR_INTERACTIVE_MODE_PROTOCOL gInteractiveMode;

/// Labels named in the fw_cfg file opt/zr/hidden-labels (comma-separated).
VOID LoadHiddenLabelsFromScenario();

/// The Boot#### options of the boot menu application and the Key#### that start them.
VOID RegisterMenuHotKeys(EFI_HANDLE ImageHandle);

}  // namespace StandIn

#endif
