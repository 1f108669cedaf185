/** @file
  The next boot's memory-type bins from this boot's usage, as a pure function.
**/

#ifndef ZR_BOOT_OPTION_MEMORY_TYPE_INFO_H_
#define ZR_BOOT_OPTION_MEMORY_TYPE_INFO_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/MemoryTypeInformation.h>
}

namespace Zr {

/// Adjusts Previous (the bins this boot started with, up to the
/// EfiMaxMemoryType terminator) towards Current (this boot's usage).
/// TRUE when an entry changed.
BOOLEAN AdjustMemoryTypeBins(Span<EFI_MEMORY_TYPE_INFORMATION> Previous,
                             Span<CONST EFI_MEMORY_TYPE_INFORMATION> Current, BOOLEAN DefaultSettings);

}  // namespace Zr

#endif
