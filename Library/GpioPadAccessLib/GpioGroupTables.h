/** @file
  The GPIO group tables of the two PCH packages.
**/

#ifndef ZR_GPIO_GROUP_TABLES_H_
#define ZR_GPIO_GROUP_TABLES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/GpioPadAccessLib.h>
}

namespace Zr {

constexpr UINT32 kPchHGroupCount = 17;
constexpr UINT32 kPchLpGroupCount = 15;

extern const ZR_GPIO_GROUP_ENTRY kPchHGroups[kPchHGroupCount];
extern const ZR_GPIO_GROUP_ENTRY kPchLpGroups[kPchLpGroupCount];

}  // namespace Zr

#endif
