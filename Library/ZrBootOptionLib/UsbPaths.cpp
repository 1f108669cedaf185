/** @file
  USB class and USB WWID short-form nodes matched against attached devices.
**/

#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
}

namespace {

using Zr::ByteView;

constexpr UINT16 kAnyId = 0xFFFF;
constexpr UINT8 kAnyClass = 0xFF;
constexpr UINTN kWwidFixedSize = OFFSET_OF(USB_WWID_DEVICE_PATH, VendorId) + 2 * sizeof(UINT16);

ByteView NodeBytes(CONST EFI_DEVICE_PATH_PROTOCOL *Node)
{
  return (Node == nullptr) ? ByteView() : ByteView(reinterpret_cast<CONST UINT8 *>(Node), DevicePathNodeLength(Node));
}

BOOLEAN IdMatches(UINT16 Wanted, UINT16 Actual)
{
  return (Wanted == kAnyId) || (Wanted == Actual);
}

BOOLEAN ClassMatches(UINT8 Wanted, UINT8 Actual)
{
  return (Wanted == kAnyClass) || (Wanted == Actual);
}

/// TRUE when Tail (without NUL) equals the end of Serial.
BOOLEAN SerialEndsWith(CONST CHAR16 *Serial, Zr::Span<CONST CHAR16> Tail)
{
  UINTN Length = 0;
  while (Serial[Length] != 0) {
    Length++;
  }
  return (Tail.Size() <= Length) &&
         (CompareMem(Serial + Length - Tail.Size(), Tail.Data(), Tail.Size() * sizeof(CHAR16)) == 0);
}

}  // namespace

extern "C" BOOLEAN EFIAPI MatchUsbClass(EFI_USB_IO_PROTOCOL *UsbIo, CONST EFI_DEVICE_PATH_PROTOCOL *Node)
{
  ByteView Bytes = NodeBytes(Node);
  if ((UsbIo == nullptr) || !Zr::NodeAt(Bytes, 0).Is(Zr::kUsbClassNode) ||
      (Bytes.Size() < sizeof(USB_CLASS_DEVICE_PATH))) {
    return FALSE;
  }
  USB_CLASS_DEVICE_PATH Wanted;
  CopyMem(&Wanted, Bytes.Data(), sizeof(Wanted));
  EFI_USB_DEVICE_DESCRIPTOR Device;
  if (EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &Device)) || !IdMatches(Wanted.VendorId, Device.IdVendor) ||
      !IdMatches(Wanted.ProductId, Device.IdProduct)) {
    return FALSE;
  }
  UINT8 Class = Device.DeviceClass;
  UINT8 SubClass = Device.DeviceSubClass;
  UINT8 Protocol = Device.DeviceProtocol;
  if (Class == 0) {
    // Class 0: each interface names its own class.
    EFI_USB_INTERFACE_DESCRIPTOR Interface;
    if (EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &Interface))) {
      return FALSE;
    }
    Class = Interface.InterfaceClass;
    SubClass = Interface.InterfaceSubClass;
    Protocol = Interface.InterfaceProtocol;
  }
  return ClassMatches(Wanted.DeviceClass, Class) && ClassMatches(Wanted.DeviceSubClass, SubClass) &&
         ClassMatches(Wanted.DeviceProtocol, Protocol);
}

extern "C" BOOLEAN EFIAPI MatchUsbWwid(EFI_USB_IO_PROTOCOL *UsbIo, CONST EFI_DEVICE_PATH_PROTOCOL *Node)
{
  ByteView Bytes = NodeBytes(Node);
  if ((UsbIo == nullptr) || !Zr::NodeAt(Bytes, 0).Is(Zr::kUsbWwidNode) || (Bytes.Size() < kWwidFixedSize)) {
    return FALSE;
  }
  UINT16 InterfaceNumber = 0;
  UINT16 VendorId = 0;
  UINT16 ProductId = 0;
  Zr::ReadLe(Bytes, OFFSET_OF(USB_WWID_DEVICE_PATH, InterfaceNumber), &InterfaceNumber);
  Zr::ReadLe(Bytes, OFFSET_OF(USB_WWID_DEVICE_PATH, VendorId), &VendorId);
  Zr::ReadLe(Bytes, OFFSET_OF(USB_WWID_DEVICE_PATH, ProductId), &ProductId);

  EFI_USB_DEVICE_DESCRIPTOR Device;
  EFI_USB_INTERFACE_DESCRIPTOR Interface;
  if (EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &Device)) ||
      EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &Interface)) || (Device.IdVendor != VendorId) ||
      (Device.IdProduct != ProductId) || (Interface.InterfaceNumber != InterfaceNumber) ||
      (Device.StrSerialNumber == 0)) {
    return FALSE;
  }

  // The node's serial string, its trailing NUL dropped. It may sit at an odd
  // address inside the path, so it is copied out.
  UINTN SerialChars = (Bytes.Size() - kWwidFixedSize) / sizeof(CHAR16);
  Zr::PoolPtr<CHAR16> Tail = Zr::AllocateZeroed<CHAR16>(SerialChars + 1);
  if (!Tail) {
    return FALSE;
  }
  CopyMem(Tail.Get(), Bytes.Data() + kWwidFixedSize, SerialChars * sizeof(CHAR16));
  if ((SerialChars != 0) && (Tail[SerialChars - 1] == 0)) {
    SerialChars--;
  }

  // The language table belongs to the USB bus driver; its size is in bytes.
  UINT16 *Table = nullptr;
  UINT16 LanguagesSize = 0;
  if (EFI_ERROR(UsbIo->UsbGetSupportedLanguages(UsbIo, &Table, &LanguagesSize)) || (Table == nullptr)) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < LanguagesSize / sizeof(UINT16); Index++) {
    Zr::PoolPtr<CHAR16> Serial;
    if (EFI_ERROR(UsbIo->UsbGetStringDescriptor(UsbIo, Table[Index], Device.StrSerialNumber, Serial.Slot())) ||
        !Serial) {
      continue;
    }
    if (SerialEndsWith(Serial.Get(), Zr::Span<CONST CHAR16>(Tail.Get(), SerialChars))) {
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" EFI_HANDLE *EFIAPI FindUsbDevices(CONST EFI_DEVICE_PATH_PROTOCOL *Path, UINTN PrefixSize, UINTN *Count)
{
  if ((Path == nullptr) || (Count == nullptr)) {
    return nullptr;
  }
  *Count = 0;
  ByteView Wanted = Zr::PathBytes(Path);
  Zr::PathNode Node = Zr::NodeAt(Wanted, PrefixSize);
  if (!Node.Valid()) {
    return nullptr;
  }
  UINTN HandleCount = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiUsbIoProtocolGuid, nullptr, &HandleCount, Handles.Slot()))) {
    return nullptr;
  }
  UINTN Kept = 0;
  for (UINTN Index = 0; Index < HandleCount; Index++) {
    ByteView DevicePath = Zr::PathBytes(DevicePathFromHandle(Handles[Index]));
    EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
    if (DevicePath.Empty() || (DevicePath.Size() < PrefixSize) ||
        (CompareMem(DevicePath.Data(), Wanted.Data(), PrefixSize) != 0) ||
        EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiUsbIoProtocolGuid, reinterpret_cast<VOID **>(&UsbIo)))) {
      continue;
    }
    if (MatchUsbClass(UsbIo, Node.Protocol()) || MatchUsbWwid(UsbIo, Node.Protocol())) {
      Handles[Kept++] = Handles[Index];
    }
  }
  *Count = Kept;
  return (Kept == 0) ? nullptr : Handles.Release();
}
