/** @file
  The upper CMOS bank: an index latch at port 0x72 and the byte it selects
  at port 0x73. A 128-byte bank ignores index bit 7, as the chipset does.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT16 kSmallBank = 128;
constexpr UINT16 kLargeBank = 256;

UINT8 Selected(const ExtCmosState &Cmos)
{
  return (Cmos.BankSize == kLargeBank) ? Cmos.Index : static_cast<UINT8>(Cmos.Index & (kSmallBank - 1));
}

}  // namespace

UINT8 CmosRead(ExtCmosState &Cmos, UINT16 Port)
{
  return (Port == kCmosIndexPort) ? Cmos.Index : Cmos.Bytes[Selected(Cmos)];
}

VOID CmosWrite(ExtCmosState &Cmos, UINT16 Port, UINT8 Value)
{
  if (Port == kCmosIndexPort) {
    Cmos.Index = Value;
  } else {
    Cmos.Bytes[Selected(Cmos)] = Value;
  }
}

VOID CmosReset(ExtCmosState &Cmos)
{
  Cmos.BankSize = kSmallBank;
}

}  // namespace Zr::Board
