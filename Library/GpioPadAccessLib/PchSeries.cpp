/** @file
  The PCH package, from the LPC bridge's device id.
**/

#include "GpioGroupTables.h"

extern "C" {
#include <Library/IoLib.h>
}

namespace {

constinit UINT8 gPchSeries = ZR_PCH_SERIES_UNKNOWN;

struct LpcIdRow {
  UINT16 MaskedId;
  UINT8 Series;
};

constexpr UINT16 kLpcIdMask = 0xFFE0;
constexpr LpcIdRow kLpcIds[] = {
  {0x0280, ZR_PCH_SERIES_LP},
  {0x9D80, ZR_PCH_SERIES_LP},
  {0x0680, ZR_PCH_SERIES_H},
  {0xA300, ZR_PCH_SERIES_H},
};

}  // namespace

extern "C" UINT8 EFIAPI DetectPchSeries(VOID)
{
  if (gPchSeries != ZR_PCH_SERIES_UNKNOWN) {
    return gPchSeries;
  }
  UINT16 Id = static_cast<UINT16>(MmioRead16(ZR_PCH_LPC_DEVICE_ID_ADDRESS) & kLpcIdMask);
  for (const LpcIdRow &Row : kLpcIds) {
    if (Row.MaskedId == Id) {
      gPchSeries = Row.Series;
    }
  }
  // An unrecognised id is read again next time.
  return gPchSeries;
}

extern "C" CONST ZR_GPIO_GROUP_ENTRY *EFIAPI GetGpioGroupTable(UINT32 *Count)
{
  if (DetectPchSeries() == ZR_PCH_SERIES_LP) {
    *Count = Zr::kPchLpGroupCount;
    return Zr::kPchLpGroups;
  }
  *Count = Zr::kPchHGroupCount;
  return Zr::kPchHGroups;
}
