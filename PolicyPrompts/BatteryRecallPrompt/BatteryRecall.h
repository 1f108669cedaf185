/** @file
  The pieces of the battery safety-mode driver.
**/

#ifndef BATTERY_RECALL_H_
#define BATTERY_RECALL_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
}

namespace Battery {

constexpr UINTN kCtCharacters = 14;
constexpr UINTN kCtBufferSize = kCtCharacters + 1;

#pragma pack(push, 1)
/// LastCheckedBiosVerForBatteryRecall.
struct BiosVersionRecord {
  UINT16 Major;
  UINT16 Minor;
  UINT16 Build;
};
#pragma pack(pop)
static_assert(sizeof(BiosVersionRecord) == 6);

/// Compares at most 14 characters, stopping at the first difference or at a
/// NUL of the entry; < 0, 0 or > 0 as the CT number sorts before, with or
/// after the entry (characters compared as signed 8-bit values).
INTN CompareCtNumber(CONST CHAR8 *CtNumber, CONST CHAR8 *Entry);

/// Binary search of the CT number in a list sorted in ascending ASCII order.
BOOLEAN FindCtNumber(CONST CHAR8 *CtNumber, CHAR8 *CONST *List, UINTN Count);

/// Puts the recall address, a build setting, into the prompt's recall
/// line, in every language of the package.
VOID SetRecallNotice(EFI_HII_HANDLE Handle);

}  // namespace Battery

#endif
