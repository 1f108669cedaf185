/** @file
  Connecting what an update or a restore needs on a fast boot: NVMe
  controllers and, once per boot, the USB host controllers.
**/

#include "EngineReflash.h"

extern "C" {
#include <IndustryStandard/Pci.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Protocol/PciIo.h>
}

namespace EngineReflash {

VOID ConnectNvmeControllers(BOOLEAN Recursive)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiPciIoProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_PCI_IO_PROTOCOL *PciIo = nullptr;
    UINT8 ClassCode[3] = {};
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&PciIo))) ||
        EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint8, PCI_CLASSCODE_OFFSET, sizeof ClassCode, ClassCode))) {
      continue;
    }
    if ((ClassCode[2] == PCI_CLASS_MASS_STORAGE) && (ClassCode[1] == PCI_CLASS_MASS_STORAGE_SOLID_STATE)) {
      gBS->ConnectController(Handles[Index], nullptr, nullptr, Recursive);
    }
  }
}

EFI_STATUS ConnectUsbHostsOnce()
{
  if (PcdGetBool(PcdUsbHostControllersConnected)) {
    return EFI_ALREADY_STARTED;
  }
  EFI_STATUS Status = ConnectUsbHostControllers();
  if (!EFI_ERROR(Status)) {
    PcdSetBoolS(PcdUsbHostControllersConnected, TRUE);
  }
  return Status;
}

}  // namespace EngineReflash
