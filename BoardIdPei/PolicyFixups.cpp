/** @file
  Board fix-ups on the silicon policy and the board configuration HOB.
**/

#include "BoardIdPei.h"

extern "C" {
#include <Guid/BoardInfoHobs.h>
#include <Guid/ZrPlatformIds.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PolicyConfigBlockLib.h>
#include <Ppi/ReadOnlyVariable2.h>
#include <Ppi/SiliconPolicy.h>
}

namespace {

constexpr UINTN kHybridDeviceIdOffset = 4;
constexpr UINTN kHybridFlagOffset = 8;
constexpr UINT8 kHybridFlagDgpuOnly = 1;
constexpr UINT16 kHybridSwitchlessGpus[] = {0x7340, 0x7347};

constexpr UINT8 kPanelModeKept = 5;
constexpr UINT8 kPanelModeStrapped = 4;

BOOLEAN IsSwitchlessGpu(UINT16 DeviceId)
{
  for (UINT16 Id : kHybridSwitchlessGpus) {
    if (Id == DeviceId) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI OnSiliconPolicyReady(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor,
                                                  VOID *Ppi)
{
  VOID *Policy = nullptr;
  VOID *GfxBlock = nullptr;
  EFI_PEI_READ_ONLY_VARIABLE2_PPI *Variables = nullptr;
  if (EFI_ERROR(PeiServicesLocatePpi(&gZrSiliconPolicyPpiGuid, 0, nullptr, &Policy)) || (Policy == nullptr) ||
      EFI_ERROR(FindPolicyConfigBlock(Policy, &gZrSiliconPolicyGfxBlockGuid, &GfxBlock)) ||
      EFI_ERROR(
        PeiServicesLocatePpi(&gEfiPeiReadOnlyVariable2PpiGuid, 0, nullptr, reinterpret_cast<VOID **>(&Variables)))) {
    return EFI_SUCCESS;
  }
  ZR_HYBRID_GRAPHICS_SETUP Setup = {};
  UINTN Size = sizeof(Setup);
  if (EFI_ERROR(Variables->GetVariable(Variables, MutableText(u"HybridGraphicsSetup"_c16), &gZrSetupVariableGuid,
                                       nullptr, &Size, &Setup))) {
    return EFI_SUCCESS;
  }
  Zr::ByteView Bytes = Zr::BytesOf(Setup).Sub(0, Size);
  UINT16 DeviceId = 0;
  if (!Zr::ReadLe(Bytes, kHybridDeviceIdOffset, &DeviceId) || !Bytes.Holds(kHybridFlagOffset, 1) ||
      (Bytes[kHybridFlagOffset] != kHybridFlagDgpuOnly) || !IsSwitchlessGpu(DeviceId)) {
    return EFI_SUCCESS;
  }
  // Blocks need not be aligned: the word is copied out and back.
  UINT8 *Field = static_cast<UINT8 *>(GfxBlock) + ZR_GFX_BLOCK_HYBRID_OFFSET;
  UINT32 Hybrid = 0;
  CopyMem(&Hybrid, Field, sizeof(Hybrid));
  Hybrid &= ~static_cast<UINT32>(ZR_GFX_BLOCK_HYBRID_BIT);
  CopyMem(Field, &Hybrid, sizeof(Hybrid));
  PcdSet8S(PcdHybridGraphicsByte, 0);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI OnBoardConfigReady(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor,
                                                VOID *Ppi)
{
  if (PcdGet32(PcdPlatformId) != ZR_PLATFORM_ID_B7) {
    return EFI_SUCCESS;
  }
  EFI_HOB_GUID_TYPE *Hob = static_cast<EFI_HOB_GUID_TYPE *>(GetFirstGuidHob(&gZrBoardConfigHobGuid));
  if ((Hob == nullptr) || (GET_GUID_HOB_DATA_SIZE(Hob) <= ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET)) {
    return EFI_SUCCESS;
  }
  // S3 was configured as input by the board-id detection.
  UINT8 Strap = 0;
  if (EFI_ERROR(GetGpioInputValue(GpioPadId(BOARD_STRAP_S3_GROUP, BOARD_STRAP_S3_PAD), &Strap)) || (Strap != 1)) {
    return EFI_SUCCESS;
  }
  UINT8 *Data = static_cast<UINT8 *>(GET_GUID_HOB_DATA(Hob));
  if (Data[ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET] != kPanelModeKept) {
    Data[ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET] = kPanelModeStrapped;
  }
  return EFI_SUCCESS;
}
