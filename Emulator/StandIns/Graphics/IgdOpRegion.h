/** @file
  The integrated graphics OpRegion of the board.
**/

#ifndef ZR_GRAPHICS_IGD_OPREGION_H_
#define ZR_GRAPHICS_IGD_OPREGION_H_

#include <Zr/Cxx.h>

/// Publishes the OpRegion and dumps its brightness fields after the late POST phase.
VOID InstallOpRegion();

#endif
