/** @file
  Finding the camera among the USB I/O handles: by its place in handle
  order, by the text of its device path, or by its USB ids.
**/

#include "IspTransport.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace Camera {

namespace {

constexpr UINTN kSettleAfterConnectUs = 500'000;
constexpr UINTN kRefindPauseUs = 1'000'000;

struct UsbHandles {
  Zr::PoolPtr<EFI_HANDLE> Buffer;
  UINTN Count = 0;
};

UsbHandles LocateUsbHandles()
{
  UsbHandles Result;
  EFI_HANDLE *Handles = nullptr;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiUsbIoProtocolGuid, nullptr, &Result.Count, &Handles))) {
    Result.Buffer.Reset(Handles);
  } else {
    Result.Count = 0;
  }
  return Result;
}

EFI_USB_IO_PROTOCOL *UsbIoOf(EFI_HANDLE Handle)
{
  EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiUsbIoProtocolGuid, reinterpret_cast<VOID **>(&UsbIo)))) {
    return nullptr;
  }
  return UsbIo;
}

VOID StorePathText(CameraIspDevice *Device, EFI_HANDLE Handle)
{
  Device->PathText[0] = 0;
  Zr::PoolPtr<CHAR16> Text(ConvertDevicePathToText(DevicePathOf(Handle), FALSE, FALSE));
  if (Text) {
    StrnCpyS(Device->PathText, kPathTextChars, Text.Get(), kPathTextChars - 1);
  }
}

/// Fills Device for the camera on Handle when its extension unit answers.
EFI_STATUS TakeCamera(CameraIspDevice *Device, EFI_HANDLE Handle, EFI_USB_IO_PROTOCOL *UsbIo,
                      CONST USB_DEVICE_DESCRIPTOR &Descriptor)
{
  UINT16 Unit = FindIspExtensionUnit(UsbIo);
  if (Unit == 0) {
    return EFI_UNSUPPORTED;
  }
  Device->UsbIo = UsbIo;
  Device->UnitIndex = Unit;
  Device->Descriptor = Descriptor;
  StorePathText(Device, Handle);
  return EFI_SUCCESS;
}

}  // namespace

EFI_DEVICE_PATH_PROTOCOL *DevicePathOf(EFI_HANDLE Handle)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&Path)))) {
    return nullptr;
  }
  return Path;
}

EFI_STATUS FindCameraByIndex(CameraIspDevice *Device, UINT8 Index)
{
  if (Device == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UsbHandles Handles = LocateUsbHandles();
  EFI_STATUS Result = EFI_NOT_FOUND;
  UINTN Camera = 0;
  for (UINTN Slot = 0; Slot < Handles.Count; Slot++) {
    EFI_HANDLE Handle = Handles.Buffer.Get()[Slot];
    EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathOf(Handle);
    if (Path != nullptr) {
      EFI_DEVICE_PATH_PROTOCOL *Remaining = Path;
      EFI_HANDLE Found = nullptr;
      if (!EFI_ERROR(gBS->LocateDevicePath(&gEfiUsbIoProtocolGuid, &Remaining, &Found))) {
        gBS->ConnectController(Found, nullptr, Remaining, TRUE);
      }
    }
    EFI_USB_IO_PROTOCOL *UsbIo = UsbIoOf(Handle);
    USB_DEVICE_DESCRIPTOR Descriptor = {};
    USB_INTERFACE_DESCRIPTOR Interface = {};
    if ((UsbIo == nullptr) || EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &Descriptor)) ||
        EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &Interface)) || !IsVideoCamera(Descriptor, Interface)) {
      continue;
    }
    if (Camera++ != Index) {
      continue;
    }
    Result = TakeCamera(Device, Handle, UsbIo, Descriptor);
    if (!EFI_ERROR(Result)) {
      break;
    }
  }
  return Result;
}

EFI_STATUS FindCameraByPathText(CameraIspDevice *Device, CONST CHAR16 *Text)
{
  if ((Device == nullptr) || (Text == nullptr) || (Text[0] == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  UsbHandles Handles = LocateUsbHandles();
  EFI_STATUS Result = EFI_DEVICE_ERROR;
  for (UINTN Slot = 0; Slot < Handles.Count; Slot++) {
    EFI_HANDLE Handle = Handles.Buffer.Get()[Slot];
    Zr::PoolPtr<CHAR16> Own(ConvertDevicePathToText(DevicePathOf(Handle), FALSE, FALSE));
    if (!Own) {
      continue;
    }
    CHAR16 Truncated[kPathTextChars] = {};
    StrnCpyS(Truncated, Zr::CountOf(Truncated), Own.Get(), Zr::CountOf(Truncated) - 1);
    if (StrCmp(Truncated, Text) != 0) {
      continue;
    }
    gBS->ConnectController(Handle, nullptr, nullptr, FALSE);
    EFI_USB_IO_PROTOCOL *UsbIo = UsbIoOf(Handle);
    USB_DEVICE_DESCRIPTOR Descriptor = {};
    if ((UsbIo == nullptr) || EFI_ERROR(ReadUsbDeviceDescriptor(UsbIo, &Descriptor))) {
      continue;
    }
    gBS->Stall(kSettleAfterConnectUs);
    Result = TakeCamera(Device, Handle, UsbIo, Descriptor);
    if (!EFI_ERROR(Result)) {
      break;
    }
  }
  return Result;
}

EFI_STATUS FindCameraById(CameraIspDevice *Device, UINT16 VendorId, UINT16 ProductId)
{
  if (Device == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UsbHandles Handles = LocateUsbHandles();
  EFI_STATUS Result = EFI_NOT_FOUND;
  for (UINTN Slot = 0; Slot < Handles.Count; Slot++) {
    EFI_HANDLE Handle = Handles.Buffer.Get()[Slot];
    gBS->ConnectController(Handle, nullptr, nullptr, FALSE);
    EFI_USB_IO_PROTOCOL *UsbIo = UsbIoOf(Handle);
    USB_DEVICE_DESCRIPTOR Descriptor = {};
    if ((UsbIo == nullptr) || EFI_ERROR(ReadUsbDeviceDescriptor(UsbIo, &Descriptor))) {
      continue;
    }
    if ((Descriptor.IdVendor != VendorId) || (Descriptor.IdProduct != ProductId)) {
      Result = EFI_UNSUPPORTED;
      continue;
    }
    Result = TakeCamera(Device, Handle, UsbIo, Descriptor);
    if (!EFI_ERROR(Result)) {
      break;
    }
  }
  return Result;
}

EFI_STATUS RefindCamera(CameraIspDevice *Device, UINT16 UpdateModeProductId)
{
  CameraIspDevice Kept = *Device;
  *Device = {};
  if (!EFI_ERROR(FindCameraByPathText(Device, Kept.PathText))) {
    return EFI_SUCCESS;
  }
  gBS->Stall(kRefindPauseUs);
  *Device = {};
  if (!EFI_ERROR(FindCameraById(Device, Kept.Descriptor.IdVendor, Kept.Descriptor.IdProduct))) {
    return EFI_SUCCESS;
  }
  gBS->Stall(kRefindPauseUs);
  *Device = {};
  return FindCameraById(Device, kUpdateModeVendorId, UpdateModeProductId);
}

}  // namespace Camera
