/** @file
  SMM communication region of the board.

  EDK II's SmmCommunicationBufferDxe publishes one common buffer, which EDK
  II's own clients share. The maker's platform lends further buffers behind
  it, and the SMM call client never takes descriptor 0. Once the EDK II table
  is installed, this driver republishes it with descriptor 0 unchanged and
  kLentBuffers free descriptors added, in reserved memory like the first.
**/

#include "RegionTable.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

namespace {

constexpr UINTN kLentBuffers = 4;
constexpr UINTN kPagesEach = 4;

constinit VOID *gPublished = nullptr;
constinit EFI_EVENT gTableEvent = nullptr;

VOID EFIAPI ExtendWhenInstalled(EFI_EVENT Event, VOID *Context)
{
  (VOID) Event;
  (VOID) Context;
  VOID *Current = nullptr;
  if (EFI_ERROR(EfiGetSystemConfigurationTable(&gEdkiiPiSmmCommunicationRegionTableGuid, &Current)) ||
      (Current == gPublished)) {
    return;  // not there yet, or already ours
  }
  const auto &Old = *static_cast<EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *>(Current);

  EFI_PHYSICAL_ADDRESS Starts[kLentBuffers];
  for (EFI_PHYSICAL_ADDRESS &Start : Starts) {
    VOID *Pages = AllocateReservedPages(kPagesEach);
    if (Pages == nullptr) {
      DEBUG((DEBUG_ERROR, "ZR-COMMREGION: no reserved pages for the lent buffers\n"));
      return;
    }
    // Lent zeroed, so that whatever a borrower leaves behind can be seen.
    ZeroMem(Pages, EFI_PAGES_TO_SIZE(kPagesEach));
    Start = reinterpret_cast<UINTN>(Pages);
  }
  UINTN Size = Zr::CommRegion::TableSize(Old.NumberOfEntries + kLentBuffers);
  VOID *Table = AllocateReservedZeroPool(Size);
  if ((Table == nullptr) || !Zr::CommRegion::ExtendTable(Old, Zr::Span<CONST EFI_PHYSICAL_ADDRESS>(Starts), kPagesEach,
                                                         Zr::MutableByteView(static_cast<UINT8 *>(Table), Size))) {
    DEBUG((DEBUG_ERROR, "ZR-COMMREGION: table not extended\n"));
    return;
  }
  gPublished = Table;
  EFI_STATUS Status = gBS->InstallConfigurationTable(&gEdkiiPiSmmCommunicationRegionTableGuid, Table);
  DEBUG((DEBUG_INFO, "ZR-COMMREGION: %d buffers of %d pages lent behind descriptor 0 (%r)\n", kLentBuffers, kPagesEach,
         Status));
  if (!EFI_ERROR(Status) && (gTableEvent != nullptr)) {
    gBS->CloseEvent(gTableEvent);
    gTableEvent = nullptr;
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI CommRegionDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  // Installing a configuration table signals the event group of its GUID.
  EFI_STATUS Status = gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ExtendWhenInstalled, nullptr,
                                         &gEdkiiPiSmmCommunicationRegionTableGuid, &gTableEvent);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ExtendWhenInstalled(nullptr, nullptr);
  return EFI_SUCCESS;
}
