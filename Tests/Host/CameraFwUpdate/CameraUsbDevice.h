/** @file
  A camera on a USB I/O handle, its extension unit served by the ISP model,
  for the flashing code to find and talk to.
**/

#ifndef CAMERA_USB_DEVICE_H_
#define CAMERA_USB_DEVICE_H_

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <memory>
#include <vector>

#include <BoardModel/CameraIsp.h>

extern "C" {
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/UsbIo.h>
}

namespace CameraTest {

struct CameraUsbDevice {
  EFI_USB_IO_PROTOCOL UsbIo;  // first: the protocol pointer leads back here
  std::unique_ptr<Zr::Board::CameraIspState> Isp = std::make_unique<Zr::Board::CameraIspState>();
  EFI_HANDLE Handle = nullptr;
  UINT8 InterfaceClass = 0x0E;
  UINT8 DeviceClass = 0xEF;
  std::vector<UINT8> Path;

  static CameraUsbDevice &Of(EFI_USB_IO_PROTOCOL *This) { return *reinterpret_cast<CameraUsbDevice *>(This); }

  static EFI_STATUS EFIAPI Control(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_REQUEST *Request, EFI_USB_DATA_DIRECTION,
                                   UINT32, VOID *Data, UINTN DataLength, UINT32 *Status)
  {
    BOOLEAN Done = Zr::Board::CameraIspControl(*Of(This).Isp, Request->RequestType, Request->Request, Request->Value,
                                               Request->Index, Request->Length, Data, DataLength);
    *Status = Done ? EFI_USB_NOERROR : EFI_USB_ERR_STALL;
    return Done ? EFI_SUCCESS : EFI_DEVICE_ERROR;
  }

  static EFI_STATUS EFIAPI DeviceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_DESCRIPTOR *Descriptor)
  {
    CameraUsbDevice &Self = Of(This);
    *Descriptor = {};
    Descriptor->Length = 18;
    Descriptor->DescriptorType = 1;
    Descriptor->DeviceClass = Self.DeviceClass;
    Descriptor->DeviceSubClass = 0x02;
    Descriptor->DeviceProtocol = 0x01;
    Descriptor->IdVendor = Self.Isp->VendorId;
    Descriptor->IdProduct = Self.Isp->ProductId;
    Descriptor->BcdDevice = Self.Isp->DeviceRelease;
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI InterfaceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_INTERFACE_DESCRIPTOR *Descriptor)
  {
    *Descriptor = {};
    Descriptor->Length = 9;
    Descriptor->InterfaceClass = Of(This).InterfaceClass;
    return EFI_SUCCESS;
  }

  CameraUsbDevice()
  {
    std::memset(&UsbIo, 0, sizeof UsbIo);
    UsbIo.UsbControlTransfer = Control;
    UsbIo.UsbGetDeviceDescriptor = DeviceDescriptor;
    UsbIo.UsbGetInterfaceDescriptor = InterfaceDescriptor;
    Zr::Board::CameraIspReset(*Isp);
  }

  /// PciRoot(0)/Pci(Device, Function)/USB(Port, Interface) on a handle of its own.
  VOID Install(UINT8 Device = 0x14, UINT8 Function = 0, UINT8 Port = 3, UINT8 Interface = 0)
  {
    Path = {ACPI_DEVICE_PATH,
            ACPI_DP,
            12,
            0,
            0xD0,
            0x41,
            0x03,
            0x0A,
            0,
            0,
            0,
            0,
            HARDWARE_DEVICE_PATH,
            HW_PCI_DP,
            6,
            0,
            Function,
            Device,
            MESSAGING_DEVICE_PATH,
            MSG_USB_DP,
            6,
            0,
            Port,
            0,
            END_DEVICE_PATH_TYPE,
            END_ENTIRE_DEVICE_PATH_SUBTYPE,
            4,
            0};
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gEfiUsbIoProtocolGuid, &UsbIo,
                                                     &gEfiDevicePathProtocolGuid, Path.data(), nullptr),
              EFI_SUCCESS);
  }
};

}  // namespace CameraTest

#endif
