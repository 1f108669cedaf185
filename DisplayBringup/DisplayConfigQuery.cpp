/** @file
  The answer to the discrete GOP's platform configuration query: the list
  of outputs to light when the lid is open and none is active yet.
**/

#include "DisplayBringup.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DisplayConfigQuery.h>
#include <Protocol/EdidActive.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepInstall = 0x314;
constexpr UINT32 kStepQuery = 0x315;
constexpr UINT32 kStepRespond = 0x316;
constexpr UINT32 kOutputList[] = {0x80010304, 0x80010303, 0x80010302, 0x80010301, 0x80010300, 0x80010400};

extern "C" EFI_STATUS EFIAPI QueryDisplayConfig(ZR_DISPLAY_CONFIG_QUERY_PROTOCOL *, EFI_HANDLE, EFI_HANDLE,
                                                UINTN *Instance, EFI_GUID **ParameterType, VOID **ParameterBlock,
                                                UINTN *BlockSize)
{
  ReportCheckpoint(kStepQuery, FALSE);
  EFI_STATUS Status = EFI_NOT_FOUND;
  AmdLidClosed() = LidIsClosed();
  if (!AmdLidClosed() && (Instance != nullptr) && (*Instance == 0) && (ParameterType != nullptr) &&
      (ParameterBlock != nullptr) && (BlockSize != nullptr)) {
    *ParameterType = &gZrAmdDisplayListParameterGuid;
    OutputList Active = {};
    ListOutputs(&gEfiEdidActiveProtocolGuid, Active);
    if (Active.Count == 0) {
      auto *Block =
        static_cast<ZR_AMD_DISPLAY_LIST_PARAMETER *>(AllocateZeroPool(sizeof(ZR_AMD_DISPLAY_LIST_PARAMETER)));
      if (Block == nullptr) {
        Status = EFI_OUT_OF_RESOURCES;
      } else {
        CopyMem(Block->OutputAdr, kOutputList, sizeof(kOutputList));
        Block->OutputListValid = 1;
        *ParameterBlock = Block;
        *BlockSize = sizeof(*Block);
        Status = EFI_SUCCESS;
      }
    }
  }
  ReportCheckpoint(kStepQuery, TRUE);
  return Status;
}

extern "C" EFI_STATUS EFIAPI RespondDisplayConfig(ZR_DISPLAY_CONFIG_QUERY_PROTOCOL *, EFI_HANDLE, EFI_HANDLE, UINTN *,
                                                  EFI_GUID *, VOID *, UINTN, UINTN Action)
{
  ReportCheckpoint(kStepRespond, FALSE);
  EFI_STATUS Status = (Action == 0) ? EFI_SUCCESS : EFI_NOT_FOUND;
  ReportCheckpoint(kStepRespond, TRUE);
  return Status;
}

constinit ZR_DISPLAY_CONFIG_QUERY_PROTOCOL mQuery = {QueryDisplayConfig, RespondDisplayConfig};

}  // namespace

extern "C" VOID EFIAPI InstallDisplayConfigQuery(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepInstall, FALSE);
  VgaTable *Table = Inventory();
  BOOLEAN Install = TRUE;
  if ((Table == nullptr) || (Table->HostBridgeIsIntel == 1)) {
    Install = (DrivenAmdDgpu(Table) != nullptr);
  }
  if (Install) {
    EFI_HANDLE Handle = nullptr;
    gBS->InstallProtocolInterface(&Handle, &gZrDisplayConfigQueryProtocolGuid, EFI_NATIVE_INTERFACE, &mQuery);
  }
  ReportCheckpoint(kStepInstall, TRUE);
}

}  // namespace Display
