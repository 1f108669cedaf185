/** @file
  The legacy-support reading of the security options record.
**/

#include "LegacySupportRule.h"

namespace SmmMapping {

BOOLEAN LegacySupportOn(Zr::ByteView SecurityOptions)
{
  return (SecurityOptions.Size() > LegacySupportByte) && (SecurityOptions[LegacySupportByte] == 1);
}

}  // namespace SmmMapping
