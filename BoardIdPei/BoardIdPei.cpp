/** @file
  Entry of the board identification PEIM: the board id, the error signal
  and the three platform events it waits for.
**/

#include "BoardIdPei.h"

extern "C" {
#include <Library/PeiServicesLib.h>
#include <Ppi/BoardConfigReady.h>
#include <Ppi/DgpuInfo.h>
#include <Ppi/ErrorSignal.h>
#include <Ppi/SiliconPolicy.h>
}

namespace {

constinit const ZR_ERROR_SIGNAL_PPI kErrorSignalPpi = {SignalErrorCodePei};

constinit const EFI_PEI_PPI_DESCRIPTOR kErrorSignalDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gZrErrorSignalPpiGuid,
  const_cast<ZR_ERROR_SIGNAL_PPI *>(&kErrorSignalPpi)};

constexpr UINTN kNotifyFlags = EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;

constinit EFI_PEI_NOTIFY_DESCRIPTOR kNotifications[] = {
  {kNotifyFlags, &gZrDgpuInfoPpiGuid, OnDgpuInfo},
  {kNotifyFlags, &gZrBoardConfigReadyPpiGuid, OnBoardConfigReady},
  {kNotifyFlags, &gZrSiliconPolicyReadyPpiGuid, OnSiliconPolicyReady},
};

}  // namespace

extern "C" EFI_STATUS EFIAPI BoardIdPeiEntry(EFI_PEI_FILE_HANDLE FileHandle, CONST EFI_PEI_SERVICES **PeiServices)
{
  DetectBoardId();
  PeiServicesInstallPpi(&kErrorSignalDescriptor);
  // Each notification is its own one-entry list.
  for (EFI_PEI_NOTIFY_DESCRIPTOR &Notification : kNotifications) {
    PeiServicesNotifyPpi(&Notification);
  }
  return EFI_SUCCESS;
}
