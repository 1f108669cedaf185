/** @file
  Publishing the fan/thermal table once the discrete GPU is known.
**/

#include "BoardIdPei.h"
#include "BoardIdentity.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/PcdLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/DgpuInfo.h>
#include <Ppi/ThermalTable.h>
}

namespace {

constexpr UINT32 kMsrTemperatureTarget = 0x1A2;
constexpr UINT8 kEcFanTableState = 0x2D;

UINT8 ReadTjMax()
{
  return static_cast<UINT8>(RShiftU64(AsmReadMsr64(kMsrTemperatureTarget), 16) & 0xFF);
}

BoardId::DgpuFacts LocateDgpu()
{
  ZR_DGPU_INFO_PPI *Info = nullptr;
  if (EFI_ERROR(PeiServicesLocatePpi(&gZrDgpuInfoPpiGuid, 0, nullptr, reinterpret_cast<VOID **>(&Info))) ||
      (Info == nullptr)) {
    return {FALSE, ZR_DGPU_NONE};
  }
  return {Info->Present != 0, Info->DeviceId};
}

/// The PPI with its table, in one block: PEI pool is never freed, so a
/// refused allocation leaves nothing half built behind.
struct ThermalTablePublication {
  EFI_PEI_PPI_DESCRIPTOR Descriptor;
  ZR_THERMAL_TABLE_PPI Interface;
  UINT8 Table[ZR_FAN_THERMAL_TABLE_SIZE];
};

}  // namespace

extern "C" EFI_STATUS EFIAPI OnDgpuInfo(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor,
                                        VOID *Ppi)
{
  VOID *Block = nullptr;
  if (EFI_ERROR(PeiServicesAllocatePool(sizeof(ThermalTablePublication), &Block)) || (Block == nullptr)) {
    return EFI_SUCCESS;
  }
  auto *Publication = static_cast<ThermalTablePublication *>(Block);
  ZeroMem(Publication->Table, sizeof(Publication->Table));
  Publication->Interface.Table = Publication->Table;

  EcWriteRamByte(kEcFanTableState, 0);

  BoardId::ThermalParams Params = {};
  BoardId::BuildThermalTable(Zr::MutableByteView(Publication->Table, sizeof(Publication->Table)),
                             PcdGet32(PcdPlatformId), LocateDgpu(), ReadTjMax(), &Params);
  if (Params.Set) {
    PcdSet32S(PcdThermalParamA, Params.A);
    PcdSet32S(PcdThermalParamB, Params.B);
    PcdSet32S(PcdThermalParamC, Params.C);
  }

  Publication->Descriptor.Flags = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
  Publication->Descriptor.Guid = &gZrThermalTablePpiGuid;
  Publication->Descriptor.Ppi = &Publication->Interface;
  PeiServicesInstallPpi(&Publication->Descriptor);
  return EFI_SUCCESS;
}
