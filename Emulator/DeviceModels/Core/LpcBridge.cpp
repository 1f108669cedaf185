/** @file
  The LPC bridge 00:1F.0: its vendor and device id tell the PCH package.
  Its configuration space is read-only here.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT16 kIntelVendorId = 0x8086;
constexpr UINT16 kPchLpLpcDeviceId = 0x9D84;

}  // namespace

UINT8 LpcReadConfig(const PchState &Pch, UINT32 Offset)
{
  return (Offset < sizeof(Pch.LpcConfig)) ? Pch.LpcConfig[Offset] : 0;
}

VOID LpcReset(PchState &Pch)
{
  Pch.LpcConfig[0] = static_cast<UINT8>(kIntelVendorId);
  Pch.LpcConfig[1] = static_cast<UINT8>(kIntelVendorId >> 8);
  Pch.LpcConfig[2] = static_cast<UINT8>(kPchLpLpcDeviceId);
  Pch.LpcConfig[3] = static_cast<UINT8>(kPchLpLpcDeviceId >> 8);
}

}  // namespace Zr::Board
