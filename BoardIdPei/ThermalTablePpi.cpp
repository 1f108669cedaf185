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

template <typename T>
T *AllocatePeiPool(UINTN Size)
{
  VOID *Buffer = nullptr;
  if (EFI_ERROR(PeiServicesAllocatePool(Size, &Buffer))) {
    return nullptr;
  }
  return static_cast<T *>(Buffer);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI OnDgpuInfo(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor,
                                        VOID *Ppi)
{
  // PEI pool is never freed, so all three are asked for before anything is used.
  auto *PpiDescriptor = AllocatePeiPool<EFI_PEI_PPI_DESCRIPTOR>(sizeof(EFI_PEI_PPI_DESCRIPTOR));
  auto *Interface = AllocatePeiPool<ZR_THERMAL_TABLE_PPI>(sizeof(ZR_THERMAL_TABLE_PPI));
  auto *Table = AllocatePeiPool<UINT8>(ZR_FAN_THERMAL_TABLE_SIZE);
  if ((PpiDescriptor == nullptr) || (Interface == nullptr) || (Table == nullptr)) {
    return EFI_SUCCESS;
  }
  ZeroMem(Table, ZR_FAN_THERMAL_TABLE_SIZE);
  Interface->Table = Table;

  EcWriteRamByte(kEcFanTableState, 0);

  BoardId::ThermalParams Params = {};
  BoardId::BuildThermalTable(Zr::MutableByteView(Table, ZR_FAN_THERMAL_TABLE_SIZE), PcdGet32(PcdPlatformId),
                             LocateDgpu(), ReadTjMax(), &Params);
  if (Params.Set) {
    PcdSet32S(PcdThermalParamA, Params.A);
    PcdSet32S(PcdThermalParamB, Params.B);
    PcdSet32S(PcdThermalParamC, Params.C);
  }

  PpiDescriptor->Flags = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
  PpiDescriptor->Guid = &gZrThermalTablePpiGuid;
  PpiDescriptor->Ppi = Interface;
  PeiServicesInstallPpi(PpiDescriptor);
  return EFI_SUCCESS;
}
