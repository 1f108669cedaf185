/** @file
  Building the extended PI SMM communication region table.
**/

#include "RegionTable.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr::CommRegion {

// Builds a region table in the caller's buffer: it checks Old and the size of Out first, then
// copies the old descriptors and appends one free region per start address. TableSize serves both
// the check and the zeroing, so they agree on the length.
UINTN TableSize(UINTN Entries)
{
  return sizeof(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE) + Entries * sizeof(EFI_MEMORY_DESCRIPTOR);
}

BOOLEAN ExtendTable(const EDKII_PI_SMM_COMMUNICATION_REGION_TABLE &Old, Span<CONST EFI_PHYSICAL_ADDRESS> Starts,
                    UINT64 PagesEach, MutableByteView Out)
{
  if ((Old.DescriptorSize < sizeof(EFI_MEMORY_DESCRIPTOR)) || (Old.NumberOfEntries > 64)) {
    return FALSE;
  }
  UINTN Entries = Old.NumberOfEntries + Starts.Size();
  if (Out.Size() < TableSize(Entries)) {
    return FALSE;
  }
  // Out must not overlap Old, whose descriptors are read only after this. The zeroing also leaves
  // the fields not set below at 0.
  ZeroMem(Out.Data(), TableSize(Entries));
  auto *Table = reinterpret_cast<EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *>(Out.Data());
  Table->Version = EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_VERSION;
  Table->NumberOfEntries = static_cast<UINT32>(Entries);
  Table->DescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);

  auto *Descriptors = reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Table + 1);
  auto *OldFirst = reinterpret_cast<CONST UINT8 *>(&Old + 1);
  for (UINTN Index = 0; Index < Old.NumberOfEntries; Index++) {
    // With an old stride of 48 bytes, entry 2 is read at byte 96 and lands at byte 80.
    CopyMem(&Descriptors[Index], OldFirst + Index * Old.DescriptorSize, sizeof(EFI_MEMORY_DESCRIPTOR));
  }
  for (UINTN Index = 0; Index < Starts.Size(); Index++) {
    EFI_MEMORY_DESCRIPTOR &Added = Descriptors[Old.NumberOfEntries + Index];
    Added.Type = EfiConventionalMemory;
    Added.PhysicalStart = Starts[Index];
    Added.NumberOfPages = PagesEach;
  }
  return TRUE;
}

}  // namespace Zr::CommRegion
