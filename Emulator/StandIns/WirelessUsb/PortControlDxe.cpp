/** @file
  USB port control and GPIO control stand-ins of the board.

  Ports are QEMU's xHCI root ports, by 0-based index: 0..2 are the Front
  ports 1..3, 3..4 the Rear ports 1..2, 5 the WWAN slot (24) and 6 the
  Bluetooth module (25). A device on a port whose group word does not
  enable it is not "allowed"; when the registered device filter refuses a
  device, this driver takes its USB interface exclusively so that no class
  driver starts on it.

  The scenario sets the board straps through fw_cfg:
    opt/zr/gpio-straps   number: bit 0 pad (3, 16), bit 1 pad (6, 1), bit 2 pad (6, 2)
  Port words and pad writes appear in the debug log as
    ZR-USBPORT set port=<n> word=0x<w>      ZR-GPIO set <group>/<pad> mode=<m> value=<v>
    ZR-USBPORT refused port=<n> class=0x<c>
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/GpioControl.h>
#include <Protocol/UsbPortControl.h>
}

namespace {

constexpr UINT8 kNoPort = 0xFF;
/// Board port of each xHCI root port.
constexpr UINT8 kRootPortToBoardPort[] = {1, 2, 3, 4, 5, ZR_USB_PORT_WWAN_SLOT, ZR_USB_PORT_BLUETOOTH};

struct PortPlace {
  UINT8 Group;
  UINT8 Position;
};
/// Group and position of board ports 1..7.
constexpr PortPlace kPortPlaces[] = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {0, 0}, {0, 0}};

constinit UINT16 gWords[32] = {};
constinit BOOLEAN gWordWritten[32] = {};
constinit ZR_USB_DEVICE_FILTER_CALLBACK gFilter = nullptr;
constinit UINT64 gStraps = 0x6;

UINT8 BoardPortOf(EFI_DEVICE_PATH_PROTOCOL *Path)
{
  for (EFI_DEVICE_PATH_PROTOCOL *Node = Path; (Node != nullptr) && !IsDevicePathEnd(Node);
       Node = NextDevicePathNode(Node)) {
    if ((DevicePathType(Node) == MESSAGING_DEVICE_PATH) && (DevicePathSubType(Node) == MSG_USB_DP)) {
      UINT8 Root = reinterpret_cast<USB_DEVICE_PATH *>(Node)->ParentPortNumber;
      return (Root < Zr::CountOf(kRootPortToBoardPort)) ? kRootPortToBoardPort[Root] : kNoPort;
    }
  }
  return kNoPort;
}

/// A port is allowed while its word (or its group's word) enables it; a port never configured is allowed.
BOOLEAN PortAllowed(UINT8 Port)
{
  if (Port < Zr::CountOf(kPortPlaces) && (kPortPlaces[Port].Group != 0)) {
    UINT8 Group = kPortPlaces[Port].Group;
    if (!gWordWritten[Group]) {
      return TRUE;
    }
    UINT16 Word = gWords[Group];
    return ((Word & 0x2) != 0) && ((Word & (1u << (kPortPlaces[Port].Position + 2))) != 0);
  }
  return (Port < Zr::CountOf(gWords)) ? (!gWordWritten[Port] || ((gWords[Port] & 0x2) != 0)) : TRUE;
}

EFI_STATUS EFIAPI RegisterDeviceFilter(ZR_USB_DEVICE_FILTER_CALLBACK Filter)
{
  gFilter = Filter;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPortFromDevicePath(EFI_DEVICE_PATH_PROTOCOL *Path, UINT8 *Port, UINT8 *Flagged, UINT8 *Allowed)
{
  UINT8 Board = BoardPortOf(Path);
  if ((Board == kNoPort) || (Port == nullptr)) {
    return EFI_NOT_FOUND;
  }
  *Port = Board;
  if (Flagged != nullptr) {
    *Flagged = 0;
  }
  if (Allowed != nullptr) {
    *Allowed = PortAllowed(Board) ? 1 : 0;
  }
  return EFI_SUCCESS;
}

ZR_USB_PORT_CONFIG_WORD EFIAPI GetPortStatus(UINT8 PortOrGroup)
{
  if ((PortOrGroup == 1) || (PortOrGroup == 2)) {
    return static_cast<UINT16>(gWords[PortOrGroup] | 1);
  }
  return 0;  // no rear option port, docking or other groups on this board
}

EFI_STATUS EFIAPI SetPortConfig(ZR_USB_PORT_CONFIG_WORD Word, UINT8 PortOrGroup)
{
  if (PortOrGroup >= Zr::CountOf(gWords)) {
    return EFI_INVALID_PARAMETER;
  }
  gWords[PortOrGroup] = Word;
  gWordWritten[PortOrGroup] = TRUE;
  DEBUG((DEBUG_INFO, "ZR-USBPORT set port=%u word=0x%04x\n", PortOrGroup, Word));
  return EFI_SUCCESS;
}

constinit ZR_USB_PORT_CONTROL_PROTOCOL gPortControl = {RegisterDeviceFilter, GetPortFromDevicePath, GetPortStatus,
                                                       SetPortConfig};

EFI_STATUS EFIAPI SetGpioPad(UINT32 Group, UINT32 Pad, UINT32 Mode, UINT32 Value)
{
  DEBUG((DEBUG_INFO, "ZR-GPIO set %u/%u mode=%u value=%u\n", Group, Pad, Mode, Value));
  return EFI_SUCCESS;
}

UINT32 EFIAPI GetGpioPad(UINT32 Group, UINT32 Pad)
{
  if ((Group == 3) && (Pad == 16)) {
    return static_cast<UINT32>(gStraps & 1);
  }
  if ((Group == 6) && (Pad == 1)) {
    return static_cast<UINT32>((gStraps >> 1) & 1);
  }
  if ((Group == 6) && (Pad == 2)) {
    return static_cast<UINT32>((gStraps >> 2) & 1);
  }
  return 0;
}

constinit ZR_GPIO_CONTROL_PROTOCOL gGpioControl = {SetGpioPad, GetGpioPad};

//
// The refusal: a driver that takes the interfaces the filter refuses.
//
BOOLEAN Refused(EFI_HANDLE Controller, EFI_USB_IO_PROTOCOL *UsbIo, UINT8 *Port, UINT8 *Class)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathFromHandle(Controller);
  EFI_USB_INTERFACE_DESCRIPTOR Interface;
  if ((gFilter == nullptr) || (Path == nullptr) || EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &Interface))) {
    return FALSE;
  }
  *Port = BoardPortOf(Path);
  *Class = Interface.InterfaceClass;
  return !gFilter(&gPortControl, nullptr, &Interface, Path);
}

EFI_STATUS EFIAPI FilterSupported(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller,
                                  EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath)
{
  (VOID) RemainingDevicePath;
  EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
  EFI_STATUS Status = gBS->OpenProtocol(Controller, &gEfiUsbIoProtocolGuid, reinterpret_cast<VOID **>(&UsbIo),
                                        This->DriverBindingHandle, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 Port = 0;
  UINT8 Class = 0;
  BOOLEAN Refuse = Refused(Controller, UsbIo, &Port, &Class);
  gBS->CloseProtocol(Controller, &gEfiUsbIoProtocolGuid, This->DriverBindingHandle, Controller);
  return Refuse ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FilterStart(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller,
                              EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath)
{
  (VOID) RemainingDevicePath;
  EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
  EFI_STATUS Status =
    gBS->OpenProtocol(Controller, &gEfiUsbIoProtocolGuid, reinterpret_cast<VOID **>(&UsbIo), This->DriverBindingHandle,
                      Controller, EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE);
  if (!EFI_ERROR(Status)) {
    UINT8 Port = 0;
    UINT8 Class = 0;
    Refused(Controller, UsbIo, &Port, &Class);
    DEBUG((DEBUG_INFO, "ZR-USBPORT refused port=%u class=0x%02x\n", Port, Class));
  }
  return Status;
}

EFI_STATUS EFIAPI FilterStop(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, UINTN Children,
                             EFI_HANDLE *ChildHandles)
{
  (VOID) Children;
  (VOID) ChildHandles;
  return gBS->CloseProtocol(Controller, &gEfiUsbIoProtocolGuid, This->DriverBindingHandle, Controller);
}

constinit EFI_DRIVER_BINDING_PROTOCOL gFilterBinding = {FilterSupported, FilterStart, FilterStop,
                                                        0xFFFFFFF0,      nullptr,     nullptr};

}  // namespace

extern "C" EFI_STATUS EFIAPI PortControlDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  UINT64 Straps = 0;
  if (!RETURN_ERROR(QemuFwCfgParseUint64("opt/zr/gpio-straps", FALSE, &Straps))) {
    gStraps = Straps;
  }
  EFI_STATUS Status = EfiLibInstallDriverBinding(ImageHandle, SystemTable, &gFilterBinding, ImageHandle);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrUsbPortControlProtocolGuid, &gPortControl,
                                                &gZrGpioControlProtocolGuid, &gGpioControl, nullptr);
}
