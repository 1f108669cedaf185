/** @file
  Whether legacy boot support is on, from the security options record: then
  UEFI memory stays mapped in the SMM page table, as the legacy code in SMM
  still reaches it after the lock.
**/

#ifndef LEGACY_SUPPORT_RULE_H_
#define LEGACY_SUPPORT_RULE_H_

#include <Zr/Cxx.h>

namespace SmmMapping {

/// Byte 7 of ZR_SecurityOptions: 1 means legacy boot support is on.
constexpr UINTN LegacySupportByte = 7;

/// TRUE only for a record that holds byte 7 and has it at 1; a short record counts as unreadable.
BOOLEAN LegacySupportOn(Zr::ByteView SecurityOptions);

}  // namespace SmmMapping

#endif
