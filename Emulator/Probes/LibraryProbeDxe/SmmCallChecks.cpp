/** @file
  Library probe: SMM calls to the probe's SMI handler and the state they
  leave in the communication region.
**/

#include "Probe.h"

extern "C" {
#include <Guid/PiSmmCommunicationRegionTable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Zr::Probe {
namespace {

// Function codes of LibraryProbeSmm's handler.
constexpr UINT8 kFunctionReverse = 1;  // the payload reversed
constexpr UINT8 kFunctionExpand = 2;   // N bytes of value N, N = first payload byte

constexpr UINT8 kExpandSize = 24;
constexpr UINT32 kFreeType = EfiConventionalMemory;

}  // namespace

VOID CheckSmmCall(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  // 39 bytes: an odd size, so a reversal that skips the middle shows.
  static constexpr CHAR8 kText[] = "ZrPkg library probe: payload 0123456789";
  static_assert(sizeof(kText) - 1 == 39, "payload size");
  UINT8 Payload[sizeof(kText) - 1];
  CopyMem(Payload, kText, sizeof(Payload));
  UINT32 Size = sizeof(Payload);
  EFI_STATUS Status = SmmCall(kFunctionReverse, Payload, &Size);

  BOOLEAN Reversed = (Size == sizeof(Payload));
  for (UINTN Index = 0; Reversed && (Index < sizeof(Payload)); Index++) {
    Reversed = (Payload[Index] == static_cast<UINT8>(kText[sizeof(Payload) - 1 - Index]));
  }
  Result.Set((Status == EFI_SUCCESS) && Reversed, "status=%r size=%d reversed=%d", Status, Size, Reversed);
}

VOID CheckSmmCallSize(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  // Too small first: the handler reports the size it needs.
  UINT8 Ask[1] = {kExpandSize};
  UINT32 Size = sizeof(Ask);
  EFI_STATUS Small = SmmCall(kFunctionExpand, Ask, &Size);
  UINT32 Needed = Size;

  UINT8 Answer[kExpandSize] = {kExpandSize};
  Size = sizeof(Answer);
  EFI_STATUS Status = SmmCall(kFunctionExpand, Answer, &Size);
  BOOLEAN Filled = (Size == kExpandSize);
  for (UINT8 Byte : Answer) {
    Filled = Filled && (Byte == kExpandSize);
  }
  Result.Set((Small == EFI_BUFFER_TOO_SMALL) && (Needed == kExpandSize) && (Status == EFI_SUCCESS) && Filled,
             "small=%r needed=%d status=%r size=%d filled=%d", Small, Needed, Status, Size, Filled);
}

VOID CheckCommBuffersScrubbed(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  VOID *Found = nullptr;
  if (EFI_ERROR(EfiGetSystemConfigurationTable(&gEdkiiPiSmmCommunicationRegionTableGuid, &Found))) {
    Result.Set(FALSE, "no region table");
    return;
  }
  auto *Table = static_cast<EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *>(Found);
  auto *First = reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Table + 1);
  UINTN Dirty = 0;
  UINTN Taken = 0;
  // Descriptor 0 is not the client's; the others must be free, unmarked and zero.
  for (UINTN Index = 1; Index < Table->NumberOfEntries; Index++) {
    const EFI_MEMORY_DESCRIPTOR &Entry = First[Index];
    if ((Entry.Type != kFreeType) || (Entry.Attribute != 0)) {
      Taken++;
    }
    ByteView Bytes(reinterpret_cast<CONST UINT8 *>(static_cast<UINTN>(Entry.PhysicalStart)),
                   static_cast<UINTN>(EFI_PAGES_TO_SIZE(Entry.NumberOfPages)));
    for (UINT8 Byte : Bytes) {
      if (Byte != 0) {
        Dirty++;
        break;
      }
    }
  }
  Result.Set((Table->NumberOfEntries > 1) && (Taken == 0) && (Dirty == 0), "entries=%d taken=%d dirty=%d",
             Table->NumberOfEntries, Taken, Dirty);
}

}  // namespace Zr::Probe
