/** @file
  The data-area values of ACPI enable.
**/

#include "AcpiModeAreas.h"

namespace Kbc {
namespace {

constexpr UINT16 IntelVendorId = 0x8086;
constexpr UINT8 ListedDeviceLowBytes[] = {0x04, 0xD0, 0xCC};

constexpr UINT32 DisplayIds[ZR_DISPLAY_ID_COUNT] = {0x80000100, 0x80000400, 0x80000300, 0x80000301, 0x80000302};
constexpr UINT8 OutputMask = 15;
constexpr UINT8 BrightnessLevel = 100;

constexpr UINT64 BarTypeBits = BIT1 | BIT2;

}  // namespace

BOOLEAN IsListedVideoRom(UINT16 VendorId, UINT16 DeviceId)
{
  if (VendorId != IntelVendorId) {
    return FALSE;
  }
  for (UINT8 Low : ListedDeviceLowBytes) {
    if (static_cast<UINT8>(DeviceId) == Low) {
      return TRUE;
    }
  }
  return FALSE;
}

VOID FillDisplayArea(ZR_DISPLAY_DATA_AREA &Area, BOOLEAN ListedRom)
{
  Area.BrightnessLevel = BrightnessLevel;
  for (UINTN Index = 0; Index < ZR_DISPLAY_ID_COUNT; Index++) {
    Area.DisplayIds[Index] = DisplayIds[Index];
  }
  Area.DisplayIdCount = ZR_DISPLAY_ID_COUNT;
  Area.OutputMask = OutputMask;
  if (ListedRom) {
    Area.LegacyRomMatch = 1;
  }
}

UINT64 XhciBarForArea(UINT32 Low, UINT32 High)
{
  return ((static_cast<UINT64>(High) << 32) | Low) & ~BarTypeBits;
}

}  // namespace Kbc
