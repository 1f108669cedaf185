/** @file
  The recall list, the platform's power control and its event sink.

  opt/zr/battery/recalls   CT numbers separated by ';' (sorted here)
**/

#include "PolicyPlatform.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BatteryRecallList.h>
#include <Protocol/PlatformEvent.h>
#include <Protocol/PlatformPower.h>
}

namespace {

constexpr UINTN kMaxRecalls = 8;
constexpr UINTN kCtSize = 15;

constinit CHAR8 mRecalls[kMaxRecalls][kCtSize] = {};
constinit UINTN mRecallCount = 0;

EFI_STATUS EFIAPI GetRecallList(CHAR8 ***List, UINTN *Count)
{
  if ((List == nullptr) || (Count == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  auto **Entries = static_cast<CHAR8 **>(AllocateZeroPool((mRecallCount + 1) * sizeof(CHAR8 *)));
  if (Entries == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < mRecallCount; Index++) {
    Entries[Index] = mRecalls[Index];
  }
  *List = Entries;
  *Count = mRecallCount;
  DEBUG((DEBUG_INFO, "ZR-BATTERY recall list of %u handed out\n", (UINT32)mRecallCount));
  return EFI_SUCCESS;
}

VOID EFIAPI FreeRecallList(CHAR8 **List, UINTN)
{
  if (List != nullptr) {
    FreePool(List);
  }
}

VOID EFIAPI RequestG3OnReset(VOID)
{
  DEBUG((DEBUG_INFO, "ZR-POWER G3 cycle requested\n"));
}
VOID EFIAPI NotifyPlatformEvent(UINT8 Event)
{
  DEBUG((DEBUG_INFO, "ZR-EVENT platform event %u\n", Event));
}

constinit ZR_BATTERY_RECALL_LIST_PROTOCOL mRecallList = {GetRecallList, FreeRecallList};
constinit ZR_PLATFORM_POWER_PROTOCOL mPower = {{}, RequestG3OnReset};
constinit ZR_PLATFORM_EVENT_PROTOCOL mEvents = {NotifyPlatformEvent};

VOID SortRecalls()
{
  for (UINTN Pass = 0; Pass < mRecallCount; Pass++) {
    for (UINTN Index = 0; Index + 1 < mRecallCount - Pass; Index++) {
      if (AsciiStrCmp(mRecalls[Index], mRecalls[Index + 1]) > 0) {
        CHAR8 Swap[kCtSize];
        CopyMem(Swap, mRecalls[Index], kCtSize);
        CopyMem(mRecalls[Index], mRecalls[Index + 1], kCtSize);
        CopyMem(mRecalls[Index + 1], Swap, kCtSize);
      }
    }
  }
}

}  // namespace

VOID InstallBatteryPlatform()
{
  CHAR8 Text[kMaxRecalls * kCtSize] = {};
  UINTN Size = 0;
  if (ReadFwCfgText("opt/zr/battery/recalls", Text, sizeof(Text), &Size)) {
    UINTN At = 0;
    for (UINTN Index = 0; (Index <= Size) && (mRecallCount < kMaxRecalls); Index++) {
      if ((Index == Size) || (Text[Index] == ';')) {
        UINTN Length = MIN(Index - At, kCtSize - 1);
        if (Length != 0) {
          CopyMem(mRecalls[mRecallCount++], &Text[At], Length);
        }
        At = Index + 1;
      }
    }
    SortRecalls();
  }
  EFI_HANDLE Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrBatteryRecallListProtocolGuid, &mRecallList,
                                         &gZrPlatformPowerProtocolGuid, &mPower, &gZrPlatformEventProtocolGuid,
                                         &mEvents, nullptr);
}
