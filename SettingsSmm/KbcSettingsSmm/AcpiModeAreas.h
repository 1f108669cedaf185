/** @file
  What ACPI enable writes into the ACPI-visible data areas, apart from the
  hardware reads that decide it.
**/

#ifndef KBC_ACPI_MODE_AREAS_H_
#define KBC_ACPI_MODE_AREAS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/AcpiDataAreas.h>
}

namespace Kbc {

/// TRUE for the graphics devices whose legacy video ROM sets the display area's ROM byte.
BOOLEAN IsListedVideoRom(UINT16 VendorId, UINT16 DeviceId);

/// The display area's part of ACPI enable, when the integrated graphics answers.
VOID FillDisplayArea(ZR_DISPLAY_DATA_AREA &Area, BOOLEAN ListedRom);

/// The xHCI memory BAR as the chipset area carries it: both halves, type bits 1-2 cleared.
UINT64 XhciBarForArea(UINT32 Low, UINT32 High);

}  // namespace Kbc

#endif
