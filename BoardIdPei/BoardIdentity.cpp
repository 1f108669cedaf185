/** @file
  The strap table.
**/

#include "BoardIdentity.h"

extern "C" {
#include <Guid/ZrPlatformIds.h>
}

namespace BoardId {
namespace {

struct StrapRow {
  UINT32 StrapValue;
  BoardIdentity Identity;
};

constexpr StrapRow kStrapRows[] = {
  {5, {ZR_PLATFORM_ID_B5, 0x8783}},
  {6, {ZR_PLATFORM_ID_B6, 0x8780}},
  {7, {ZR_PLATFORM_ID_B7, 0x8736}},
};

}  // namespace

BOOLEAN IdentityFromStraps(UINT32 StrapValue, BoardIdentity *Identity)
{
  for (const StrapRow &Row : kStrapRows) {
    if (Row.StrapValue == StrapValue) {
      *Identity = Row.Identity;
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace BoardId
