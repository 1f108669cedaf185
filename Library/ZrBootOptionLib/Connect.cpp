/** @file
  Connecting the controllers a device path needs.
**/

#include <Zr/Pool.h>

extern "C" {
#include <IndustryStandard/Pci.h>
#include <Library/DevicePathLib.h>
#include <Library/DxeServicesTableLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Protocol/PciIo.h>
}

namespace {

EFI_TPL CurrentTpl()
{
  EFI_TPL Tpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(Tpl);
  return Tpl;
}

/// Calls Connect(handle) for every PCI function of a USB host controller.
template <typename Connector>
EFI_STATUS ForEachUsbHostController(Connector Connect)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  EFI_STATUS Status = gBS->LocateHandleBuffer(ByProtocol, &gEfiPciIoProtocolGuid, nullptr, &Count, Handles.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_PCI_IO_PROTOCOL *PciIo = nullptr;
    UINT8 ClassCode[3] = {0, 0, 0};  // programming interface, subclass, base class
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&PciIo))) ||
        EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint8, PCI_CLASSCODE_OFFSET, sizeof(ClassCode), ClassCode))) {
      continue;
    }
    if ((ClassCode[2] == PCI_CLASS_SERIAL) && (ClassCode[1] == PCI_CLASS_SERIAL_USB)) {
      Connect(Handles[Index]);
    }
  }
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ConnectDevicePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  if (DevicePath == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_TPL Tpl = CurrentTpl();
  EFI_HANDLE Previous = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *Remaining = nullptr;
  do {
    Remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
    EFI_HANDLE Handle = nullptr;
    EFI_STATUS Status = gBS->LocateDevicePath(&gEfiDevicePathProtocolGuid, &Remaining, &Handle);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (Handle == Previous) {
      // No progress: only newly dispatched drivers can produce the next
      // handle, and the dispatcher may run only at TPL_APPLICATION.
      if (Tpl != TPL_APPLICATION) {
        return EFI_NOT_FOUND;
      }
      Status = gDS->Dispatch();
      if (EFI_ERROR(Status)) {
        return Status;
      }
    }
    Previous = Handle;
    gBS->ConnectController(Handle, nullptr, IsDevicePathEnd(Remaining) ? nullptr : Remaining, FALSE);
  } while (!IsDevicePathEnd(Remaining));
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI ConnectAllControllers(VOID)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &Count, Handles.Slot()))) {
    for (UINTN Index = 0; Index < Count; Index++) {
      gBS->ConnectController(Handles[Index], nullptr, nullptr, TRUE);
    }
  }
  return gDS->Dispatch();
}

extern "C" EFI_STATUS EFIAPI ConnectUsbShortFormPath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  if ((DevicePath == nullptr) || (DevicePathType(DevicePath) != MESSAGING_DEVICE_PATH) ||
      ((DevicePathSubType(DevicePath) != MSG_USB_CLASS_DP) && (DevicePathSubType(DevicePath) != MSG_USB_WWID_DP))) {
    return EFI_INVALID_PARAMETER;
  }
  BOOLEAN Accepted = FALSE;
  ForEachUsbHostController([&](EFI_HANDLE Handle) {
    if (!EFI_ERROR(
          gBS->ConnectController(Handle, nullptr, const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath), FALSE))) {
      Accepted = TRUE;
    }
  });
  return Accepted ? EFI_SUCCESS : EFI_NOT_FOUND;
}

extern "C" EFI_STATUS EFIAPI ConnectUsbHostControllers(VOID)
{
  return ForEachUsbHostController([](EFI_HANDLE Handle) { gBS->ConnectController(Handle, nullptr, nullptr, TRUE); });
}
