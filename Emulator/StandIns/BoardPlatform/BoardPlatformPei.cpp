/** @file
  The board's PEI platform stand-in: the HOBs and PPIs that the platform's
  own PEI code gives the board identification module, and the thermal
  component that reads what it publishes.

  The scenario describes the board through fw_cfg files:
    opt/zr/board/platform-info   number: platform id of the PlatformInfo HOB
                                 (no HOB when absent)
    opt/zr/board/config-c5       number: BoardConfig HOB byte 0xC5 (HOB made
    opt/zr/board/config-c9       number: ... byte 0xC9     when either is given)
    opt/zr/board/dgpu            number: discrete-GPU device id (no GPU when absent)
  The silicon policy carries a graphics block whose hybrid bit starts set.
  It runs before the board identification module. Everything is logged as
  ZR-BOARD lines, so tests can read it back.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/BoardInfoHobs.h>
#include <Guid/VgaInventory.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PolicyConfigBlockLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Ppi/BoardConfigReady.h>
#include <Ppi/DgpuInfo.h>
#include <Ppi/SiliconPolicy.h>
#include <Ppi/ThermalTable.h>
}

namespace {

constexpr UINT16 kBoardConfigHobSize = 0x100;
constexpr UINT32 kHybridSwitchBit = ZR_GFX_BLOCK_HYBRID_BIT;

/// A config-block table with one unrelated block in front of the graphics block.
struct PolicyTable {
  UINT8 Header[ZR_CONFIG_TABLE_HEADER_SIZE];
  UINT8 OtherBlock[48];
  UINT8 GfxBlock[64];
};

constinit PolicyTable mPolicy = {};
constinit ZR_DGPU_INFO_PPI mDgpu = {};

constexpr EFI_GUID kOtherBlockGuid = {0x1E2A7C41, 0x57B3, 0x4F0E, {0x9C, 0x2D, 0x61, 0x0A, 0x88, 0x3B, 0x72, 0x15}};

constinit EFI_PEI_PPI_DESCRIPTOR mPolicyPpis[] = {
  {EFI_PEI_PPI_DESCRIPTOR_PPI, &gZrSiliconPolicyPpiGuid, &mPolicy},
  {EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gZrSiliconPolicyReadyPpiGuid, nullptr},
};
constinit EFI_PEI_PPI_DESCRIPTOR mBoardConfigReady = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gZrBoardConfigReadyPpiGuid, nullptr};
constinit EFI_PEI_PPI_DESCRIPTOR mDgpuInfo = {EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                              &gZrDgpuInfoPpiGuid, &mDgpu};

BOOLEAN Knob(CONST CHAR8 *File, UINT64 *Value)
{
  RETURN_STATUS Status = QemuFwCfgParseUint64(File, FALSE, Value);
  if (Status == RETURN_PROTOCOL_ERROR) {
    Status = QemuFwCfgParseUint64(File, TRUE, Value);
  }
  return !RETURN_ERROR(Status);
}

VOID PutLe(UINT8 *Bytes, UINTN Size, UINT64 Value)
{
  for (UINTN Index = 0; Index < Size; Index++) {
    Bytes[Index] = static_cast<UINT8>(Value >> (8 * Index));
  }
}

VOID BuildPolicy()
{
  PutLe(&mPolicy.Header[ZR_CONFIG_TABLE_SIZE_OFFSET], 2, sizeof(mPolicy));
  PutLe(&mPolicy.Header[ZR_CONFIG_TABLE_COUNT_OFFSET], 2, 2);
  PutLe(&mPolicy.OtherBlock[ZR_CONFIG_BLOCK_SIZE_OFFSET], 2, sizeof(mPolicy.OtherBlock));
  CopyMem(&mPolicy.OtherBlock[ZR_CONFIG_BLOCK_GUID_OFFSET], &kOtherBlockGuid, sizeof(EFI_GUID));
  PutLe(&mPolicy.GfxBlock[ZR_CONFIG_BLOCK_SIZE_OFFSET], 2, sizeof(mPolicy.GfxBlock));
  CopyMem(&mPolicy.GfxBlock[ZR_CONFIG_BLOCK_GUID_OFFSET], &gZrSiliconPolicyGfxBlockGuid, sizeof(EFI_GUID));
  PutLe(&mPolicy.GfxBlock[ZR_GFX_BLOCK_HYBRID_OFFSET], 4, kHybridSwitchBit | 1);
}

VOID BuildHobs()
{
  UINT64 PlatformId = 0;
  if (Knob("opt/zr/board/platform-info", &PlatformId)) {
    UINT32 Id = static_cast<UINT32>(PlatformId);
    BuildGuidDataHob(&gZrPlatformInfoHobGuid, &Id, sizeof(Id));
    DEBUG((DEBUG_INFO, "ZR-BOARD platform-info hob=0x%08x\n", Id));
  }
  UINT64 C5 = 0;
  UINT64 C9 = 0;
  BOOLEAN HasC5 = Knob("opt/zr/board/config-c5", &C5);
  BOOLEAN HasC9 = Knob("opt/zr/board/config-c9", &C9);
  if (HasC5 || HasC9) {
    UINT8 *Data = static_cast<UINT8 *>(BuildGuidHob(&gZrBoardConfigHobGuid, kBoardConfigHobSize));
    if (Data != nullptr) {
      ZeroMem(Data, kBoardConfigHobSize);
      PutLe(&Data[ZR_BOARD_CONFIG_HOB_DGPU_ID_OFFSET], 2, mDgpu.Present ? mDgpu.DeviceId : ZR_DGPU_NONE);
      Data[ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET] = static_cast<UINT8>(C5);
      Data[ZR_BOARD_CONFIG_HOB_LOW_FAN_OFFSET] = static_cast<UINT8>(C9);
    }
  }
  // The board has no CSM: every boot is a UEFI boot.
  UINT8 BootType[ZR_BOOT_TYPE_HOB_OFFSET + 1] = {};
  BootType[ZR_BOOT_TYPE_HOB_OFFSET] = ZR_BOOT_TYPE_UEFI;
  BuildGuidDataHob(&gZrBootTypeHobGuid, BootType, sizeof(BootType));
}

/// The platform's thermal component: it only reports what it was given.
EFI_STATUS EFIAPI OnThermalTable(EFI_PEI_SERVICES **, EFI_PEI_NOTIFY_DESCRIPTOR *, VOID *Ppi)
{
  const UINT8 *Table = static_cast<const UINT8 *>(static_cast<ZR_THERMAL_TABLE_PPI *>(Ppi)->Table);
  DEBUG((DEBUG_INFO, "ZR-BOARD platform-id=0x%08x board-id=0x%04x\n", PcdGet32(PcdPlatformId), PcdGet16(PcdBoardId)));
  DEBUG((DEBUG_INFO, "ZR-BOARD thermal-params=%u,%u,%u\n", PcdGet32(PcdThermalParamA), PcdGet32(PcdThermalParamB),
         PcdGet32(PcdThermalParamC)));
  for (UINTN Offset = 0; Offset < ZR_FAN_THERMAL_TABLE_SIZE; Offset += 32) {
    CHAR8 Line[65] = {};
    UINTN Count = MIN(static_cast<UINTN>(32), ZR_FAN_THERMAL_TABLE_SIZE - Offset);
    for (UINTN Index = 0; Index < Count; Index++) {
      constexpr CHAR8 kHex[] = "0123456789abcdef";
      Line[2 * Index] = kHex[Table[Offset + Index] >> 4];
      Line[2 * Index + 1] = kHex[Table[Offset + Index] & 0xF];
    }
    DEBUG((DEBUG_INFO, "ZR-BOARD thermal %03u %a\n", (UINT32)Offset, Line));
  }
  return EFI_SUCCESS;
}

/// Reports the board-configuration byte after every board fix-up had its turn.
EFI_STATUS EFIAPI OnEndOfPei(EFI_PEI_SERVICES **, EFI_PEI_NOTIFY_DESCRIPTOR *, VOID *)
{
  EFI_HOB_GUID_TYPE *Hob = static_cast<EFI_HOB_GUID_TYPE *>(GetFirstGuidHob(&gZrBoardConfigHobGuid));
  if (Hob != nullptr) {
    DEBUG((DEBUG_INFO, "ZR-BOARD config-c5=%u\n",
           static_cast<UINT8 *>(GET_GUID_HOB_DATA(Hob))[ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET]));
  }
  UINT32 Hybrid = 0;
  CopyMem(&Hybrid, &mPolicy.GfxBlock[ZR_GFX_BLOCK_HYBRID_OFFSET], sizeof(Hybrid));
  DEBUG((DEBUG_INFO, "ZR-BOARD gfx-hybrid=0x%08x pcd=%u\n", Hybrid, PcdGet8(PcdHybridGraphicsByte)));
  return EFI_SUCCESS;
}

constinit EFI_PEI_NOTIFY_DESCRIPTOR mNotifications[] = {
  {EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK, &gZrThermalTablePpiGuid, OnThermalTable},
  {EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gEfiEndOfPeiSignalPpiGuid,
   OnEndOfPei},
};

}  // namespace

extern "C" EFI_STATUS EFIAPI BoardPlatformPeiEntry(EFI_PEI_FILE_HANDLE, CONST EFI_PEI_SERVICES **)
{
  UINT64 Dgpu = 0;
  if (Knob("opt/zr/board/dgpu", &Dgpu) && (Dgpu != 0)) {
    mDgpu.Present = 1;
    mDgpu.DeviceId = static_cast<UINT16>(Dgpu);
  }
  BuildPolicy();
  BuildHobs();
  PeiServicesNotifyPpi(mNotifications);
  PeiServicesInstallPpi(mPolicyPpis);
  PeiServicesInstallPpi(&mBoardConfigReady);
  PeiServicesInstallPpi(&mDgpuInfo);
  return EFI_SUCCESS;
}
