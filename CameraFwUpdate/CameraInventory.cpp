/** @file
  The camera inventory: cameras on the USB buses, their records for the
  update driver and the version text for setup.
**/

#include "CameraFwUpdate.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SetupFormsetHandle.h>
}

namespace Camera {

constinit DriverState gCamera = {};

namespace {

constexpr UINT32 kRecordAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kVolatileAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr EFI_STRING_ID kFirstFormString = 1;

constinit LIST_ENTRY gCameras = {&gCameras, &gCameras};

struct PortOf {
  BOOLEAN Found;
  UINT8 Function;
  UINT8 Device;
  UINT8 Port;
};

PortOf PlaceOf(EFI_DEVICE_PATH_PROTOCOL *Path)
{
  PortOf Place = {};
  BOOLEAN HavePci = FALSE;
  BOOLEAN HaveUsb = FALSE;
  for (EFI_DEVICE_PATH_PROTOCOL *Node = Path; (Node != nullptr) && !IsDevicePathEnd(Node);
       Node = NextDevicePathNode(Node)) {
    if (DevicePathNodeLength(Node) < sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
      break;
    }
    CONST UINT8 *Bytes = reinterpret_cast<CONST UINT8 *>(Node);
    if (!HavePci && (DevicePathType(Node) == HARDWARE_DEVICE_PATH) && (DevicePathSubType(Node) == HW_PCI_DP) &&
        (DevicePathNodeLength(Node) >= sizeof(PCI_DEVICE_PATH))) {
      Place.Function = Bytes[4];
      Place.Device = Bytes[5];
      HavePci = TRUE;
    }
    if (!HaveUsb && (DevicePathType(Node) == MESSAGING_DEVICE_PATH) && (DevicePathSubType(Node) == MSG_USB_DP) &&
        (DevicePathNodeLength(Node) >= sizeof(USB_DEVICE_PATH))) {
      Place.Port = Bytes[4];
      HaveUsb = TRUE;
    }
  }
  Place.Found = HavePci && HaveUsb;
  return Place;
}

EFI_STATUS ReadVariable(CONST CHAR16 *Name, CONST EFI_GUID *Guid, VOID *Data, UINTN *Size)
{
  return gRT->GetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), nullptr, Size, Data);
}

}  // namespace

CHAR16 *FormatCameraVersion(UINT32 Version)
{
  constexpr UINTN kChars = 5;
  CHAR16 *Text = static_cast<CHAR16 *>(AllocateZeroPool(kChars * sizeof(CHAR16)));
  if (Text != nullptr) {
    UnicodeSPrint(Text, kChars * sizeof(CHAR16), u"%02X%02X"_c16, (Version >> 8) & 0xFF, Version & 0xFF);
  }
  return Text;
}

VOID SetVersionText(CHAR16 **Text, UINT32 Version)
{
  CHAR16 *Old = *Text;
  *Text = FormatCameraVersion(Version);
  if (Old != nullptr) {
    FreePool(Old);
  }
}

BOOLEAN IsCameraListed(EFI_DEVICE_PATH_PROTOCOL *Path)
{
  PortOf Wanted = PlaceOf(Path);
  for (LIST_ENTRY *Link = gCameras.ForwardLink; Link != &gCameras; Link = Link->ForwardLink) {
    CameraListEntry *Entry = BASE_CR(Link, CameraListEntry, Link);
    PortOf Listed = PlaceOf(Entry->DevicePath);
    if (Wanted.Found && Listed.Found && (Listed.Function == Wanted.Function) && (Listed.Device == Wanted.Device) &&
        (Listed.Port == Wanted.Port)) {
      return TRUE;
    }
  }
  return FALSE;
}

VOID FreeCameraList()
{
  while (gCameras.ForwardLink != &gCameras) {
    LIST_ENTRY *Link = gCameras.ForwardLink;
    RemoveEntryList(Link);
    FreePool(BASE_CR(Link, CameraListEntry, Link));
  }
}

EFI_STATUS WriteCameraInfo(CONST VOID *Data, UINTN Size)
{
  return gRT->SetVariable(MutableText(u"CameraInfo"_c16), &gZrDeviceFirmwareRecordGuid, kRecordAttributes, Size,
                          const_cast<VOID *>(Data));
}

EFI_STATUS ReadCameraInfo(CameraInfoEntry (&Entries)[kMaxCameras], UINTN *Size)
{
  *Size = sizeof Entries;
  EFI_STATUS Status = ReadVariable(u"CameraInfo"_c16, &gZrDeviceFirmwareRecordGuid, Entries, Size);
  if (!EFI_ERROR(Status) && (*Size < sizeof(CameraInfoEntry))) {
    return EFI_BAD_BUFFER_SIZE;
  }
  return Status;
}

EFI_STATUS ReadCameraRecord(DeviceFirmwareRecord *Record)
{
  UINTN Size = sizeof *Record;
  EFI_STATUS Status = ReadVariable(u"Camera"_c16, &gZrDeviceFirmwareRecordGuid, Record, &Size);
  if (!EFI_ERROR(Status) && (Size != sizeof *Record)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  return Status;
}

VOID RewriteCameraInfo(UINT8 Method, UINT32 Version)
{
  CameraInfoEntry Entries[kMaxCameras] = {};
  UINTN Size = 0;
  if (EFI_ERROR(ReadCameraInfo(Entries, &Size))) {
    return;
  }
  Entries[0].Method = Method;
  Entries[0].Version = Version;
  WriteCameraInfo(Entries, Size);
}

UINT8 InventoryUsbCameras()
{
  FreeCameraList();
  CameraInfoEntry Info[kMaxCameras] = {};
  UINT8 Count = 0;
  UINTN HandleCount = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiUsbIoProtocolGuid, nullptr, &HandleCount, &Handles))) {
    return 0;
  }
  Zr::PoolPtr<EFI_HANDLE> Owned(Handles);
  for (UINTN Index = 0; (Index < HandleCount) && (Count < kMaxCameras); Index++) {
    EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiUsbIoProtocolGuid, reinterpret_cast<VOID **>(&UsbIo)))) {
      continue;
    }
    USB_INTERFACE_DESCRIPTOR Interface = {};
    USB_DEVICE_DESCRIPTOR Device = {};
    if (EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &Interface)) ||
        EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &Device)) || !IsVideoCamera(Device, Interface)) {
      continue;
    }
    EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathOf(Handles[Index]);
    if (IsCameraListed(Path)) {
      continue;  // another interface of a camera already recorded
    }
    CameraListEntry *Entry = static_cast<CameraListEntry *>(AllocateZeroPool(sizeof(CameraListEntry)));
    if (Entry == nullptr) {
      break;
    }
    Entry->Signature = kListEntrySignature;
    Entry->VendorId = Device.IdVendor;
    Entry->ProductId = Device.IdProduct;
    Entry->DeviceRelease = Device.BcdDevice;
    Entry->DevicePath = Path;
    CameraIspDevice Probe = {};
    Info[Count].Method = EFI_ERROR(FindCameraByIndex(&Probe, Count)) ? kMethodFmp : kMethodDirect;
    Info[Count].Version = Device.BcdDevice;
    Info[Count].VendorId = Device.IdVendor;
    Info[Count].ProductId = Device.IdProduct;
    InsertTailList(&gCameras, &Entry->Link);
    gCamera.CurrentCameraVersion = Device.BcdDevice;
    Count++;
  }
  if (Count != 0) {
    WriteCameraInfo(Info, Count * sizeof(CameraInfoEntry));
  }
  return Count;
}

VOID WriteCameraVersionText(CONST CHAR16 *Text)
{
  CHAR16 Buffer[kVersionTextBytes / sizeof(CHAR16)] = {};
  if (Text != nullptr) {
    StrnCpyS(Buffer, Zr::CountOf(Buffer), Text, Zr::CountOf(Buffer) - 1);
  }
  gRT->SetVariable(MutableText(u"CommonBuiltInDevsFwV"_c16), &gZrSetupVariableGuid, kVolatileAttributes, sizeof Buffer,
                   Buffer);
}

VOID EFIAPI OnCameraInventoryPoint(EFI_EVENT Event, VOID *)
{
  DeviceFirmwareRecord Record = {};
  if (EFI_ERROR(ReadCameraRecord(&Record)) && (InventoryUsbCameras() != 0)) {
    Record = {1, 0, gCamera.CurrentCameraVersion};
    gRT->SetVariable(MutableText(u"Camera"_c16), &gZrDeviceFirmwareRecordGuid, kRecordAttributes, sizeof Record,
                     &Record);
  }
  CameraInfoEntry Info[kMaxCameras] = {};
  UINTN Size = 0;
  EFI_STATUS Status = ReadCameraInfo(Info, &Size);
  if (EFI_ERROR(Status) && (Status != EFI_BUFFER_TOO_SMALL)) {
    if (InventoryUsbCameras() != 0) {
      Zr::PoolPtr<CHAR16> Text(FormatCameraVersion(gCamera.CurrentCameraVersion));
      WriteCameraVersionText(Text.Get());
    } else {
      UINT8 Absent[sizeof(CameraInfoEntry)];
      SetMem(Absent, sizeof Absent, 0xFF);
      WriteCameraInfo(Absent, sizeof Absent);
    }
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
}

VOID EFIAPI OnSetupEntry(EFI_EVENT Event, VOID *)
{
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  InventoryUsbCameras();
  Zr::PoolPtr<CHAR16> Text(FormatCameraVersion(gCamera.CurrentCameraVersion));
  if (!Text) {
    return;
  }
  ZR_SETUP_FORMSET_HANDLE_PROTOCOL *Forms = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrSetupFormsetHandleProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Forms)))) {
    return;
  }
  EFI_HII_HANDLE Main = Forms->GetFormsetHiiHandle(&gZrMainFormsetGuid);
  if (Main == nullptr) {
    return;
  }
  for (EFI_STRING_ID Id = kFirstFormString; Id != 0; Id++) {
    Zr::PoolPtr<CHAR16> String(HiiGetString(Main, Id, nullptr));
    if (!String) {
      return;
    }
    if (StrCmp(String.Get(), u"CAMERA"_c16) == 0) {
      HiiSetString(Main, Id, Text.Get(), nullptr);
      return;
    }
  }
}

}  // namespace Camera
