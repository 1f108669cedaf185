/** @file
  The integrated camera on the board: a USB I/O handle whose extension unit
  is served by the ISP model with its NOR flash (erased at power-on).
  opt/zr/camera-release sets the bcdDevice (4 hex digits, default 0100);
  the camera is of family k with a flash of command set 0. When the updater
  announces new firmware, the flash's CRC-32 goes to the debug log.
**/

#include <Zr/Cxx.h>

#include <BoardModel/CameraIsp.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/UsbIo.h>
}

namespace {

// Puts a simulated USB camera on a new handle, backed by one ISP state in pool memory. The entry
// point allocates and fills that state, then publishes the USB I/O table with a fixed device path.
// Control transfers go straight to the ISP model, and the device descriptor takes its ids and
// release from the same state. The callbacks use gIsp without a null check, so it must be set
// before the protocol or the update event can reach them.
constinit Zr::Board::CameraIspState *gIsp = nullptr;

EFI_STATUS EFIAPI Control(EFI_USB_IO_PROTOCOL *, EFI_USB_DEVICE_REQUEST *Request, EFI_USB_DATA_DIRECTION, UINT32,
                          VOID *Data, UINTN Length, UINT32 *Status)
{
  // The model's yes or no is reported twice: as the USB transfer status and as the return value. A
  // refused request looks like a stalled endpoint.
  BOOLEAN Done = Zr::Board::CameraIspControl(*gIsp, Request->RequestType, Request->Request, Request->Value,
                                             Request->Index, Request->Length, Data, Length);
  *Status = Done ? EFI_USB_NOERROR : EFI_USB_ERR_STALL;
  return Done ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI DeviceDescriptor(EFI_USB_IO_PROTOCOL *, EFI_USB_DEVICE_DESCRIPTOR *Descriptor)
{
  ZeroMem(Descriptor, sizeof *Descriptor);
  Descriptor->Length = sizeof *Descriptor;
  Descriptor->DescriptorType = USB_DESC_TYPE_DEVICE;
  Descriptor->BcdUSB = 0x0200;
  Descriptor->DeviceClass = 0xEF;
  Descriptor->DeviceSubClass = 0x02;
  Descriptor->DeviceProtocol = 0x01;
  Descriptor->IdVendor = gIsp->VendorId;
  Descriptor->IdProduct = gIsp->ProductId;
  Descriptor->BcdDevice = gIsp->DeviceRelease;
  Descriptor->NumConfigurations = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InterfaceDescriptor(EFI_USB_IO_PROTOCOL *, EFI_USB_INTERFACE_DESCRIPTOR *Descriptor)
{
  ZeroMem(Descriptor, sizeof *Descriptor);
  Descriptor->Length = sizeof *Descriptor;
  Descriptor->DescriptorType = USB_DESC_TYPE_INTERFACE;
  Descriptor->InterfaceClass = 0x0E;
  Descriptor->InterfaceSubClass = 0x01;
  return EFI_SUCCESS;
}

// Fills every slot of the table that has no model. It ignores its arguments, so the caller's
// output parameters stay as they were.
EFI_STATUS EFIAPI NotModelled()
{
  return EFI_UNSUPPORTED;
}

constinit EFI_USB_IO_PROTOCOL gUsbIo = {
  Control,
  reinterpret_cast<EFI_USB_IO_BULK_TRANSFER>(NotModelled),
  reinterpret_cast<EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER>(NotModelled),
  reinterpret_cast<EFI_USB_IO_SYNC_INTERRUPT_TRANSFER>(NotModelled),
  reinterpret_cast<EFI_USB_IO_ISOCHRONOUS_TRANSFER>(NotModelled),
  reinterpret_cast<EFI_USB_IO_ASYNC_ISOCHRONOUS_TRANSFER>(NotModelled),
  DeviceDescriptor,
  reinterpret_cast<EFI_USB_IO_GET_CONFIG_DESCRIPTOR>(NotModelled),
  InterfaceDescriptor,
  reinterpret_cast<EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR>(NotModelled),
  reinterpret_cast<EFI_USB_IO_GET_STRING_DESCRIPTOR>(NotModelled),
  reinterpret_cast<EFI_USB_IO_GET_SUPPORTED_LANGUAGE>(NotModelled),
  reinterpret_cast<EFI_USB_IO_PORT_RESET>(NotModelled),
};

#pragma pack(push, 1)
// Device path nodes are found by adding each node's length to its address, so no padding may come
// between them. Packed, the path is 12 + 6 + 6 + 4 = 28 bytes.
struct CameraPath {
  ACPI_HID_DEVICE_PATH Root;
  PCI_DEVICE_PATH Pci;
  USB_DEVICE_PATH Usb;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

// Node lengths are stored low byte first; the high byte can be 0 because each node is shorter than
// 256 bytes. The path names PCI device 0x14, function 0, then USB port 9, interface 0.
constinit CameraPath gPath = {
  {{ACPI_DEVICE_PATH, ACPI_DP, {sizeof(ACPI_HID_DEVICE_PATH), 0}}, EISA_PNP_ID(0x0A03), 0},
  {{HARDWARE_DEVICE_PATH, HW_PCI_DP, {sizeof(PCI_DEVICE_PATH), 0}}, 0, 0x14},
  {{MESSAGING_DEVICE_PATH, MSG_USB_DP, {sizeof(USB_DEVICE_PATH), 0}}, 9, 0},
  {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof(EFI_DEVICE_PATH_PROTOCOL), 0}},
};

UINT16 ReleaseFromFwCfg()
{
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  CHAR8 Text[4] = {};
  // The size must be exactly four bytes: "0123" followed by a newline has five and gives the
  // default.
  if (RETURN_ERROR(QemuFwCfgFindFile("opt/zr/camera-release", &Item, &Size)) || (Size != sizeof Text)) {
    return 0x0100;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(sizeof Text, Text);
  UINT16 Value = 0;
  for (CHAR8 Digit : Text) {
    // Letters are tested from the highest ASCII range down, as 'a' > 'A' > '0'. The text "01a2"
    // gives the nibbles 0, 1, 10 and 2, hence 0x01A2.
    UINT8 Nibble = (Digit >= 'a') ? (Digit - 'a' + 10) : (Digit >= 'A') ? (Digit - 'A' + 10) : (Digit - '0');
    Value = static_cast<UINT16>((Value << 4) | (Nibble & 0xF));
  }
  return Value;
}

VOID EFIAPI OnCameraUpdated(EFI_EVENT, VOID *)
{
  UINT32 Crc = 0;
  gBS->CalculateCrc32(gIsp->Flash, sizeof gIsp->Flash, &Crc);
  DEBUG((DEBUG_INFO, "ZR-CAMERA updated flash-crc=%08x erases-refused=%u\n", Crc, gIsp->ErasesRefused));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI CameraUsbDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  gIsp = static_cast<Zr::Board::CameraIspState *>(AllocatePool(sizeof(Zr::Board::CameraIspState)));
  if (gIsp == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  // AllocatePool does not clear memory, so the reset comes first and the board's own values are
  // written over its result.
  Zr::Board::CameraIspReset(*gIsp);
  gIsp->DeviceRelease = ReleaseFromFwCfg();
  gIsp->Registers[0x20FF] = 0xC0;  // family k
  gIsp->JedecId[0] = 0xC2;
  gIsp->JedecId[1] = 0x20;
  gIsp->JedecId[2] = 0x15;
  gIsp->NeedsPlainEraseFlag = 1;
  EFI_EVENT Event = nullptr;
  VOID *Registration = nullptr;
  // A failure here costs only the log line about new firmware; the camera is still installed.
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnCameraUpdated, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(&gZrCameraUpdatedSignalGuid, Event, &Registration);
  }
  EFI_HANDLE Handle = nullptr;
  // Both protocols go on in one call, so a failure leaves neither of them behind.
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(&Handle, &gEfiUsbIoProtocolGuid, &gUsbIo,
                                                             &gEfiDevicePathProtocolGuid, &gPath, nullptr);
  DEBUG((DEBUG_INFO, "ZR-CAMERA present release=%04x (%r)\n", gIsp->DeviceRelease, Status));
  return Status;
}
