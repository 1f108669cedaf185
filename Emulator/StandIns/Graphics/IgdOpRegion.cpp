/** @file
  The integrated graphics OpRegion that the graphics driver fills with the
  brightness map ("ZR-OPREGION ..." once the late POST phase has run).
**/

#include "IgdOpRegion.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/IgdOpRegion.h>
#include <Protocol/PlatformGopPolicy.h>
}

namespace {

// Publishes a zeroed memory block through mOpRegion and later logs what has been written into it.
// InstallOpRegion allocates the block before it registers for the late POST signal, so the dump
// can rely on the pointer. The signal leads to OnLatePostPhase, which queues DumpOpRegion as a
// second event.
constexpr UINTN kOpRegionPages = 2;

constinit ZR_IGD_OPREGION_PROTOCOL mOpRegion = {};

// Copying bytes avoids any alignment demand on Offset.
UINT32 Read32(UINTN Offset)
{
  UINT32 Value = 0;
  CopyMem(&Value, mOpRegion.OpRegion + Offset, sizeof(Value));
  return Value;
}

extern "C" VOID EFIAPI DumpOpRegion(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  DEBUG((DEBUG_INFO, "ZR-OPREGION bclp=0x%08x cblv=0x%08x bclm=", Read32(ZR_OPREGION_BCLP_OFFSET),
         Read32(ZR_OPREGION_CBLV_OFFSET)));
  for (UINTN Index = 0; Index < ZR_OPREGION_BCLM_ENTRIES; Index++) {
    UINT16 Entry = 0;
    // Entries are two bytes each, so entry 3 is read 6 bytes past the table's start.
    CopyMem(&Entry, mOpRegion.OpRegion + ZR_OPREGION_BCLM_OFFSET + 2 * Index, sizeof(Entry));
    DEBUG((DEBUG_INFO, "%04x", Entry));
  }
  DEBUG((DEBUG_INFO, "\n"));
}

extern "C" VOID EFIAPI OnLatePostPhase(EFI_EVENT Event, VOID *)
{
  VOID *Interface = nullptr;
  // The notification can fire before the signal protocol exists; returning with the event still
  // open keeps waiting for it.
  if (EFI_ERROR(gBS->LocateProtocol(&gZrLatePostPhaseSignalGuid, nullptr, &Interface))) {
    return;
  }
  gBS->CloseEvent(Event);
  // Queued behind the graphics driver's own notification of this phase.
  EFI_EVENT Dump = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DumpOpRegion, nullptr, &Dump))) {
    gBS->SignalEvent(Dump);
  }
}

constinit VOID *mLateRegistration = nullptr;

}  // namespace

VOID InstallOpRegion()
{
  // On input this is the highest address allowed, which keeps the block below 4 GB; on success it
  // holds the block's address.
  EFI_PHYSICAL_ADDRESS Address = 0xFFFFFFFF;
  if (EFI_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiACPIMemoryNVS, kOpRegionPages, &Address))) {
    return;
  }
  mOpRegion.OpRegion = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Address));
  ZeroMem(mOpRegion.OpRegion, EFI_PAGES_TO_SIZE(kOpRegionPages));
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrIgdOpRegionProtocolGuid, EFI_NATIVE_INTERFACE, &mOpRegion);
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnLatePostPhase, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(&gZrLatePostPhaseSignalGuid, Event, &mLateRegistration);
  }
}
