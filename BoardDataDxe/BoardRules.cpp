/** @file
  Board rules that need no hardware: the EC fan limit of a board.
**/

#include "BoardData.h"

extern "C" {
#include <Guid/ZrPlatformIds.h>
}

namespace BoardData {
namespace {

constexpr UINT8 kFanLow = 120;
constexpr UINT8 kFanMid = 150;
constexpr UINT8 kFanDefault = 200;

}  // namespace

UINT8 BoardFanValue(UINT32 PlatformId, UINT8 LowFanSelect, UINT16 DgpuDeviceId)
{
  if (!ZR_IS_KNOWN_PLATFORM(PlatformId)) {
    return kFanDefault;
  }
  if (LowFanSelect == 1) {
    return kFanLow;
  }
  return ((DgpuDeviceId == 0x1FB8) || (DgpuDeviceId == 0x1FB9)) ? kFanMid : kFanDefault;
}

}  // namespace BoardData
