/** @file
  Keeping MemoryTypeInformation in step with the memory the boot used, so that
  the next boot's bins fit and the OS sees a stable memory map.
**/

#include "MemoryTypeInfo.h"
#include "Variables.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
}

namespace Zr {

namespace {
constexpr UINT32 kMinimumPages = 4;
constexpr UINT32 kMaximumPages = 0xFF00;
}  // namespace

BOOLEAN AdjustMemoryTypeBins(Span<EFI_MEMORY_TYPE_INFORMATION> Previous,
                             Span<CONST EFI_MEMORY_TYPE_INFORMATION> Current, BOOLEAN DefaultSettings)
{
  BOOLEAN Changed = FALSE;
  for (EFI_MEMORY_TYPE_INFORMATION &Entry : Previous) {
    if (Entry.Type == EfiMaxMemoryType) {
      break;
    }
    const EFI_MEMORY_TYPE_INFORMATION *Used = nullptr;
    for (const EFI_MEMORY_TYPE_INFORMATION &Candidate : Current) {
      if (Candidate.Type == EfiMaxMemoryType) {
        break;
      }
      if (Candidate.Type == Entry.Type) {
        Used = &Candidate;
        break;
      }
    }
    if (Used == nullptr) {
      continue;
    }
    UINT32 Now = Used->NumberOfPages;
    UINT32 Before = Entry.NumberOfPages;
    UINT32 Next = Before;
    if (static_cast<UINT64>(Now) + Now / 2 >= Before) {
      Next = (Before < Now) ? Now + Now / 4 : Before;
    } else if (DefaultSettings) {
      // More than half of the bin went unused.
      Next = Now + Now / 4;
    }
    if ((Next > 0) && (Next < kMinimumPages)) {
      Next = kMinimumPages;
    }
    if ((Next != Before) && (Next < kMaximumPages)) {
      Entry.NumberOfPages = Next;
      Changed = TRUE;
    }
  }
  return Changed;
}

}  // namespace Zr

extern "C" VOID EFIAPI UpdateMemoryTypeInformation(VOID)
{
  EFI_BOOT_MODE BootMode = GetBootModeHob();
  if (BootMode == BOOT_IN_RECOVERY_MODE) {
    return;
  }
  BOOLEAN DefaultSettings = (BootMode == BOOT_WITH_DEFAULT_SETTINGS);
  BOOLEAN Existed = FALSE;
  if (!DefaultSettings) {
    UINTN Size = 0;
    Existed = static_cast<bool>(Zr::ReadVariable(u"MemoryTypeInformation"_c16, &gEfiMemoryTypeInformationGuid, &Size));
  }

  EFI_MEMORY_TYPE_INFORMATION *Current = nullptr;
  if (EFI_ERROR(EfiGetSystemConfigurationTable(&gEfiMemoryTypeInformationGuid, reinterpret_cast<VOID **>(&Current))) ||
      (Current == nullptr)) {
    return;
  }
  EFI_HOB_GUID_TYPE *Hob = static_cast<EFI_HOB_GUID_TYPE *>(GetFirstGuidHob(&gEfiMemoryTypeInformationGuid));
  if (Hob == nullptr) {
    return;
  }
  UINTN HobSize = GET_GUID_HOB_DATA_SIZE(Hob);
  Zr::PoolPtr<EFI_MEMORY_TYPE_INFORMATION> Bins(
    static_cast<EFI_MEMORY_TYPE_INFORMATION *>(AllocateCopyPool(HobSize, GET_GUID_HOB_DATA(Hob))));
  if (!Bins) {
    return;
  }
  // The core's usage table holds one entry per memory type and the terminator.
  Zr::Span<CONST EFI_MEMORY_TYPE_INFORMATION> Usage(Current, EfiMaxMemoryType + 1);
  BOOLEAN Changed = Zr::AdjustMemoryTypeBins(
    Zr::Span<EFI_MEMORY_TYPE_INFORMATION>(Bins.Get(), HobSize / sizeof(EFI_MEMORY_TYPE_INFORMATION)), Usage,
    DefaultSettings);
  if (!Changed && Existed) {
    return;
  }
  EFI_STATUS Status =
    SetVariableAndReport(u"MemoryTypeInformation"_c16, &gEfiMemoryTypeInformationGuid, Zr::kNvBs, HobSize, Bins.Get());
  if (!EFI_ERROR(Status) && Existed && PcdGetBool(PcdResetOnMemoryTypeInformationChange)) {
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  }
}
