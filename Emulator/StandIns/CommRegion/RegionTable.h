/** @file
  Building the extended PI SMM communication region table.
**/

#ifndef ZR_STANDINS_COMM_REGION_TABLE_H_
#define ZR_STANDINS_COMM_REGION_TABLE_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/PiSmmCommunicationRegionTable.h>
}

namespace Zr::CommRegion {

/// Bytes of a table with Entries descriptors of sizeof(EFI_MEMORY_DESCRIPTOR).
UINTN TableSize(UINTN Entries);

/// Writes into Out (TableSize(Old entries + Starts.Size()) bytes) a table
/// that keeps Old's descriptors first, read with Old's own stride, and adds a
/// free descriptor of PagesEach pages at each of Starts. Descriptors are
/// stepped by sizeof(EFI_MEMORY_DESCRIPTOR). FALSE when Old is malformed.
BOOLEAN ExtendTable(const EDKII_PI_SMM_COMMUNICATION_REGION_TABLE &Old, Span<CONST EFI_PHYSICAL_ADDRESS> Starts,
                    UINT64 PagesEach, MutableByteView Out);

}  // namespace Zr::CommRegion

#endif
