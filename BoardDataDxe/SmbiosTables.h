/** @file
  The board's SMBIOS data per platform: port connectors, slots and memory
  locators. Pure data and the choice among it.
**/

#ifndef BOARD_DATA_DXE_SMBIOS_TABLES_H_
#define BOARD_DATA_DXE_SMBIOS_TABLES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/SmbiosUpdate.h>
}

namespace BoardData {

/// What one platform adds and changes.
struct SmbiosBoardData {
  const ZR_SMBIOS_PORT_TEMPLATE *Ports[16];
  UINTN PortCount;
  const ZR_SMBIOS_SLOT_TEMPLATE *Slots[6];
  UINTN SlotCount;
  const ZR_MEMORY_LOCATOR_ENTRY *DeviceLocators;  ///< ZR_MEMORY_LOCATOR_COUNT entries, or NULL
  CONST CHAR8 *const *BankLocators;               ///< ZR_MEMORY_LOCATOR_COUNT texts, or NULL
};

/// The data of a platform; DisplayPortFirst picks the first port of the
/// board that has either connector. No ports, slots or locators for
/// unknown platforms.
SmbiosBoardData SmbiosDataFor(UINT32 PlatformId, BOOLEAN DisplayPortFirst);

/// The product family text of a platform.
CONST CHAR8 *ProductFamilyFor(UINT32 PlatformId);

extern const ZR_SMBIOS_ONBOARD_DEVICE_TEMPLATE kOnboardGraphics;

}  // namespace BoardData

#endif
