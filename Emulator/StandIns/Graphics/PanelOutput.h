/** @file
  The board's internal panel output and integrated graphics OpRegion.
**/

#ifndef ZR_GRAPHICS_PANEL_OUTPUT_H_
#define ZR_GRAPHICS_PANEL_OUTPUT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/DevicePath.h>
}

/// Publishes the OpRegion and dumps its brightness fields after the late POST phase.
VOID InstallOpRegion();

/// Adds the panel output under the controller when the board has a panel.
VOID InstallPanelOutput(CONST EFI_DEVICE_PATH_PROTOCOL *ControllerPath);

#endif
