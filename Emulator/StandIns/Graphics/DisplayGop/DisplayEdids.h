/** @file
  The EDIDs of the board's two displays: the notebook's internal panel and
  the external monitor on the display connector.
**/

#ifndef ZR_GRAPHICS_DISPLAY_EDIDS_H_
#define ZR_GRAPHICS_DISPLAY_EDIDS_H_

#include <Zr/Cxx.h>

inline constexpr UINTN kEdidBlockSize = 128;

/// Fills Edid with the panel's EDID, checksum included.
VOID BuildPanelEdid(UINT8 (&Edid)[kEdidBlockSize]);

/// Fills Edid with the external monitor's EDID, checksum included.
VOID BuildMonitorEdid(UINT8 (&Edid)[kEdidBlockSize]);

#endif
