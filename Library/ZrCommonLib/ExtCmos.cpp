/** @file
  The upper CMOS bank and its checksum.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/IoLib.h>
#include <Library/ZrCommonLib.h>
}

extern "C" UINT8 EFIAPI ExtCmosRead(UINT8 Index)
{
  IoWrite8(ZR_EXT_CMOS_INDEX_PORT, Index);
  return IoRead8(ZR_EXT_CMOS_DATA_PORT);
}

extern "C" VOID EFIAPI ExtCmosWrite(UINT8 Index, UINT8 Value)
{
  IoWrite8(ZR_EXT_CMOS_INDEX_PORT, Index);
  IoWrite8(ZR_EXT_CMOS_DATA_PORT, Value);
  if ((Index >= ZR_EXT_CMOS_CHECKSUM_FIRST) && (Index <= ZR_EXT_CMOS_CHECKSUM_LAST)) {
    ExtCmosUpdateChecksum();
  }
}

extern "C" VOID EFIAPI ExtCmosUpdateChecksum(VOID)
{
  UINT16 Sum = 0;
  for (UINTN Index = ZR_EXT_CMOS_CHECKSUM_FIRST; Index <= ZR_EXT_CMOS_CHECKSUM_LAST; Index++) {
    Sum = static_cast<UINT16>(Sum + ExtCmosRead(static_cast<UINT8>(Index)));
  }
  IoWrite8(ZR_EXT_CMOS_INDEX_PORT, ZR_EXT_CMOS_CHECKSUM_HIGH);
  IoWrite8(ZR_EXT_CMOS_DATA_PORT, static_cast<UINT8>(Sum >> 8));
  IoWrite8(ZR_EXT_CMOS_INDEX_PORT, ZR_EXT_CMOS_CHECKSUM_LOW);
  IoWrite8(ZR_EXT_CMOS_DATA_PORT, static_cast<UINT8>(Sum));
}
