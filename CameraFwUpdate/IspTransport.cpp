/** @file
  Extension-unit requests to the camera ISP. Every GET_CUR and SET_CUR asks
  GET_LEN first, so a request never carries more than the unit takes and
  never more than the caller's buffer holds.
**/

#include "IspTransport.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace Camera {

namespace {

constexpr UINT8 kRequestTypeClassIn = 0xA1;
constexpr UINT8 kRequestTypeClassOut = 0x21;
constexpr UINT8 kRequestSetCur = 0x01;
constexpr UINT8 kRequestGetCur = 0x81;
constexpr UINT8 kRequestGetLen = 0x85;
constexpr UINTN kRequestPauseUs = 10'000;
constexpr UINTN kMaxRegisterPolls = 1000;
constexpr UINT16 kLargestTransfer = 0x1000;

EFI_STATUS ClassTransfer(const CameraIspDevice &Device, UINT8 RequestType, UINT8 Request, UINT8 Selector,
                         UINT16 WireLength, VOID *Data, UINTN DataLength)
{
  if (Device.UsbIo == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_USB_DEVICE_REQUEST Setup = {};
  Setup.RequestType = RequestType;
  Setup.Request = Request;
  Setup.Value = static_cast<UINT16>(Selector << 8);
  Setup.Index = Device.UnitIndex;
  Setup.Length = WireLength;
  UINT32 UsbStatus = 0;
  EFI_STATUS Status =
    Device.UsbIo->UsbControlTransfer(Device.UsbIo, &Setup, (RequestType & 0x80) ? EfiUsbDataIn : EfiUsbDataOut,
                                     kTransferTimeoutMs, Data, DataLength, &UsbStatus);
  if (!EFI_ERROR(Status) && (UsbStatus != EFI_USB_NOERROR)) {
    Status = EFI_DEVICE_ERROR;
  }
  return Status;
}

/// The unit's length for Selector, which must fit the caller's Length.
EFI_STATUS WireLengthFor(const CameraIspDevice &Device, UINT8 Selector, UINT16 Length, UINT16 *Wire)
{
  if (EFI_ERROR(XuGetLen(Device, Selector, Wire))) {
    return EFI_INVALID_PARAMETER;
  }
  if ((*Wire == 0) || (*Wire > Length)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  gBS->Stall(kRequestPauseUs);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS XuGetLen(const CameraIspDevice &Device, UINT8 Selector, UINT16 *Length)
{
  if ((Device.UsbIo == nullptr) || (Length == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  gBS->Stall(kRequestPauseUs);
  UINT8 Bytes[2] = {};
  EFI_STATUS Status =
    ClassTransfer(Device, kRequestTypeClassIn, kRequestGetLen, Selector, sizeof Bytes, Bytes, sizeof Bytes);
  if (!EFI_ERROR(Status)) {
    *Length = static_cast<UINT16>(Bytes[0] | (Bytes[1] << 8));
  }
  return Status;
}

EFI_STATUS XuGetCur(const CameraIspDevice &Device, UINT8 Selector, VOID *Buffer, UINT16 Length)
{
  if ((Device.UsbIo == nullptr) || (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT16 Wire = 0;
  EFI_STATUS Status = WireLengthFor(Device, Selector, Length, &Wire);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return ClassTransfer(Device, kRequestTypeClassIn, kRequestGetCur, Selector, Wire, Buffer, Length);
}

EFI_STATUS XuSetCur(const CameraIspDevice &Device, UINT8 Selector, CONST VOID *Buffer, UINT16 Length)
{
  if ((Device.UsbIo == nullptr) || (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT16 Wire = 0;
  EFI_STATUS Status = WireLengthFor(Device, Selector, Length, &Wire);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return ClassTransfer(Device, kRequestTypeClassOut, kRequestSetCur, Selector, Wire, const_cast<VOID *>(Buffer),
                       Length);
}

EFI_STATUS GetFlashChunk(const CameraIspDevice &Device, UINT16 *Chunk)
{
  EFI_STATUS Status = XuGetLen(Device, kSelFlashData, Chunk);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // A chunk of 0 would never advance, one beyond a sector never fits a buffer.
  return ((*Chunk == 0) || (*Chunk > kLargestTransfer)) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS ReadUsbDeviceDescriptor(EFI_USB_IO_PROTOCOL *UsbIo, USB_DEVICE_DESCRIPTOR *Descriptor)
{
  if ((UsbIo == nullptr) || (Descriptor == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_USB_DEVICE_REQUEST Setup = {};
  Setup.RequestType = USB_DEV_GET_DESCRIPTOR_REQ_TYPE;
  Setup.Request = USB_REQ_GET_DESCRIPTOR;
  Setup.Value = USB_DESC_TYPE_DEVICE << 8;
  Setup.Index = 0;
  Setup.Length = sizeof(USB_DEVICE_DESCRIPTOR);
  UINT32 UsbStatus = 0;
  EFI_STATUS Status = UsbIo->UsbControlTransfer(UsbIo, &Setup, EfiUsbDataIn, kTransferTimeoutMs, Descriptor,
                                                sizeof(USB_DEVICE_DESCRIPTOR), &UsbStatus);
  if (!EFI_ERROR(Status) && (UsbStatus != EFI_USB_NOERROR)) {
    Status = EFI_DEVICE_ERROR;
  }
  return Status;
}

EFI_STATUS ReadIspRegister(const CameraIspDevice &Device, UINT16 Address, UINT8 *Value)
{
  UINT8 Bytes[2] = {static_cast<UINT8>(Address), static_cast<UINT8>(Address >> 8)};
  EFI_STATUS Status = XuSetCur(Device, kSelRegisterAddress, Bytes, sizeof Bytes);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return XuGetCur(Device, kSelRegisterData, Value, 1);
}

EFI_STATUS WriteIspRegister(const CameraIspDevice &Device, UINT16 Address, UINT8 Value)
{
  UINT8 Bytes[2] = {static_cast<UINT8>(Address), static_cast<UINT8>(Address >> 8)};
  EFI_STATUS Status = XuSetCur(Device, kSelRegisterAddress, Bytes, sizeof Bytes);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return XuSetCur(Device, kSelRegisterData, &Value, 1);
}

EFI_STATUS ReadIspMemory32(const CameraIspDevice &Device, UINT32 Address, UINT8 Value[4])
{
  UINT8 Bytes[4] = {static_cast<UINT8>(Address), static_cast<UINT8>(Address >> 8), static_cast<UINT8>(Address >> 16),
                    static_cast<UINT8>(Address >> 24)};
  EFI_STATUS Status = XuSetCur(Device, kSelMemoryAddress, Bytes, sizeof Bytes);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return XuGetCur(Device, kSelMemoryData, Value, 4);
}

namespace {

EFI_STATUS SetFlashAddress(const CameraIspDevice &Device, UINT32 Address)
{
  UINT8 Bytes[4] = {static_cast<UINT8>(Address), static_cast<UINT8>(Address >> 8), static_cast<UINT8>(Address >> 16),
                    static_cast<UINT8>(Address >> 24)};
  return XuSetCur(Device, kSelFlashAddress, Bytes, sizeof Bytes);
}

}  // namespace

EFI_STATUS ReadIspFlash(const CameraIspDevice &Device, UINT32 Address, UINT16 Length, VOID *Buffer)
{
  if ((Buffer == nullptr) || (Length == 0) || (Length > kLargestTransfer)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = SetFlashAddress(Device, Address);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 Bounce[kLargestTransfer];
  Status = XuGetCur(Device, kSelFlashData, Bounce, Length);
  if (!EFI_ERROR(Status)) {
    CopyMem(Buffer, Bounce, Length);
  }
  return Status;
}

EFI_STATUS ProgramIspFlash(const CameraIspDevice &Device, UINT32 Address, UINT16 Length, CONST VOID *Data)
{
  if ((Data == nullptr) || (Length == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = SetFlashAddress(Device, Address);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = XuSetCur(Device, kSelFlashData, Data, Length);
  if (EFI_ERROR(Status)) {
    Status = XuSetCur(Device, kSelFlashData, Data, Length);
  }
  return Status;
}

EFI_STATUS EraseIspFlashSector(const CameraIspDevice &Device, UINT16 Sector)
{
  UINT8 Bytes[4] = {0, static_cast<UINT8>((Sector << 4) & 0xFF), static_cast<UINT8>((Sector >> 4) & 0xFF),
                    static_cast<UINT8>((Sector >> 12) & 0x0F)};
  return XuSetCur(Device, kSelEraseSector, Bytes, sizeof Bytes);
}

EFI_STATUS ReadIspFlashSector(const CameraIspDevice &Device, UINT16 Sector, UINT8 *Buffer4K)
{
  UINT16 Chunk = 0;
  EFI_STATUS Status = GetFlashChunk(Device, &Chunk);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 Base = static_cast<UINT32>(Sector) * kFlashSectorSize;
  for (UINT32 Offset = 0; Offset < kFlashSectorSize; Offset += Chunk) {
    UINT16 Length =
      static_cast<UINT16>(MIN(static_cast<UINT32>(Chunk), static_cast<UINT32>(kFlashSectorSize - Offset)));
    Status = ReadIspFlash(Device, Base + Offset, Length, Buffer4K + Offset);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS WaitIspRegisterClear(const CameraIspDevice &Device, UINT16 Address, UINTN IntervalUs)
{
  for (UINTN Poll = 0; Poll < kMaxRegisterPolls; Poll++) {
    UINT8 Value = 0xFF;
    EFI_STATUS Status = ReadIspRegister(Device, Address, &Value);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (Value == 0) {
      return EFI_SUCCESS;
    }
    gBS->Stall(IntervalUs);
  }
  return EFI_TIMEOUT;
}

UINT16 FindIspExtensionUnit(EFI_USB_IO_PROTOCOL *UsbIo)
{
  for (UINT16 Unit : kUnitCandidates) {
    CameraIspDevice Probe = {};
    Probe.UsbIo = UsbIo;
    Probe.UnitIndex = Unit;
    UINT16 AddressLength = 0;
    UINT16 DataLength = 0;
    if (!EFI_ERROR(XuGetLen(Probe, kSelRegisterAddress, &AddressLength)) && (AddressLength == 2) &&
        !EFI_ERROR(XuGetLen(Probe, kSelRegisterData, &DataLength)) && (DataLength == 1)) {
      return Unit;
    }
  }
  return 0;
}

BOOLEAN IsVideoCamera(CONST USB_DEVICE_DESCRIPTOR &Device, CONST USB_INTERFACE_DESCRIPTOR &Interface)
{
  return (Device.DeviceClass == 0xEF) && (Device.DeviceSubClass == 0x02) && (Device.DeviceProtocol == 0x01) &&
         (Interface.InterfaceClass == 0x0E);
}

}  // namespace Camera
