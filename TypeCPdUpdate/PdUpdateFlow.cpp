/** @file
  What TypeCPdUpdate does with an image: checks it against each controller
  of the device, starts the flash through SMM, shows progress or an error
  and reports the outcome, with the EC handshakes around it.
**/

#include "PdImageLayout.h"
#include "TypeCPdUpdate.h"

extern "C" {
#include <IndustryStandard/Pci.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PciIo.h>
}

namespace TypeCPd {

namespace {

constexpr UINTN kMs = 1000;
constexpr UINTN kStallAfterStartUs = 50 * kMs;
constexpr UINTN kStepUs = 50 * kMs;

EFI_STATUS CheckPdImage(const UINT16 (&Current)[4], const UINT16 (&New)[4], UINT8 Index)
{
  gDetailCode = 2;
  UINTN Count = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  if (EFI_ERROR(GetControllersCached(&Count, &Records)) || (Index >= Count)) {
    return EFI_VOLUME_CORRUPTED;
  }
  if (!PdImage::ImageChecksumsMatch(gLoaded.Payload, Records[Index].SingleImage != 0)) {
    return EFI_VOLUME_CORRUPTED;
  }
  gDetailCode = 10;
  UINT8 Handshake = 0xFF;
  if (EFI_ERROR(EcReadRamByte(kEcHandshakeRegister, &Handshake)) || (Handshake != 0)) {
    return EFI_VOLUME_CORRUPTED;
  }
  if (InManufacturingMode()) {
    gDetailCode = 0;
    return EFI_SUCCESS;
  }
  gDetailCode = 1;
  switch (PdImage::CompareVersions(Current, New)) {
  case PdImage::Order::Newer: return EFI_SUCCESS;
  case PdImage::Order::Older: return EFI_ACCESS_DENIED;
  case PdImage::Order::Same: break;
  }
  UINT8 Mode = 0xFF;
  if (EFI_ERROR(ReadPdDeviceMode(Records[Index], &Mode))) {
    return EFI_INCOMPATIBLE_VERSION;
  }
  switch (Mode & 3) {
  case 0: return EFI_SUCCESS;
  case 1: return (Records[Index].SingleImage != 0) ? EFI_INCOMPATIBLE_VERSION : EFI_SUCCESS;
  default: return EFI_INCOMPATIBLE_VERSION;
  }
}

/// String 3 of one language: the controller's name.
VOID EFIAPI SetControllerName(EFI_HII_HANDLE Package, CONST CHAR8 *Language, VOID *Name)
{
  HiiSetString(Package, kStrName, static_cast<CHAR16 *>(Name), Language);
}

VOID VersionText(const UINT16 (&Version)[4], CHAR16 (&Text)[18])
{
  UnicodeSPrint(Text, sizeof Text, u"%d.%d.%d"_c16, Version[0], Version[1], Version[2]);
}

EFI_STATUS UpdateOnePdController(ZR_UPDATE_IMAGE_HEADER *Image, UINT8 Index, const UINT16 (&Current)[4],
                                 const UINT16 (&New)[4], CONST CHAR16 *Name)
{
  gDetailCode = 15;
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Image == nullptr) {
    return EFI_NOT_STARTED;
  }
  if (Manager == nullptr) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<CHAR16> OwnName;
  if (Name == nullptr) {
    EFI_STATUS Status = GetDeviceFileName(Image, OwnName.Slot());
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Name = OwnName.Get();
  }
  CHAR16 CurrentText[18], NewText[18];
  VersionText(Current, CurrentText);
  VersionText(New, NewText);
  EFI_HII_HANDLE Strings = HiiAddPackages(&gZrPdUpdateStringsGuid, gImageHandle, TypeCPdUpdateStrings, nullptr);
  if (Strings == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  ForEachPackageLanguage(Strings, SetControllerName, MutableText(Name));

  UINT8 Reached = 0;
  EFI_STATUS Status = CheckPdImage(Current, New, Index);
  if (!EFI_ERROR(Status)) {
    gDetailCode = 11;
    Status = StartUpdate(Index);
    if (!EFI_ERROR(Status)) {
      Manager->ShowUpdateProgress(&gZrPdUpdateStringsGuid, kStrTitle, kStrTitle, kStrTitle, kStrName, CurrentText,
                                  NewText, 0, 0);
      gBS->Stall(kStallAfterStartUs);
      Status = FollowProgress(Index, CurrentText, NewText, &Reached);
    }
  }
  if (Status == EFI_INCOMPATIBLE_VERSION) {
    // Already running this image: the bar runs on from where it stands to the end.
    for (UINT8 Percent = MIN(Reached, 100);; Percent = static_cast<UINT8>(MIN(Percent + 10, 100))) {
      Manager->ShowUpdateProgress(&gZrPdUpdateStringsGuid, kStrTitle, kStrTitle, kStrTitle, kStrName, CurrentText,
                                  NewText, Percent, 0);
      if (Percent >= 100) {
        break;
      }
      gBS->Stall(kStepUs);
    }
    Status = EFI_SUCCESS;
  } else if (EFI_ERROR(Status)) {
    Manager->ShowUpdateError(&gZrPdUpdateStringsGuid, 0, 0, 3, 4, 3, PdImage::DetailInfoStringId(gDetailCode));
  }
  HiiRemovePackages(Strings);
  gLoaded.Copy.Reset();
  return Status;
}

EFI_STATUS FindUsbBridgeBusRange(UINT8 *Low, UINT8 *High, BOOLEAN *Found)
{
  *Found = FALSE;
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  EFI_STATUS Status = gBS->LocateHandleBuffer(ByProtocol, &gEfiPciIoProtocolGuid, nullptr, &Count, Handles.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_PCI_IO_PROTOCOL *PciIo = nullptr;
    UINT8 Header[0x1C] = {};
    UINTN Segment = 0, Bus = 0, Device = 0, Function = 0;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&PciIo))) ||
        EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint8, 0, sizeof Header, Header)) ||
        EFI_ERROR(PciIo->GetLocation(PciIo, &Segment, &Bus, &Device, &Function))) {
      continue;
    }
    UINT16 Vendor = static_cast<UINT16>(Header[0] | Header[1] << 8);
    if ((Header[0x0B] == PCI_CLASS_BRIDGE) && (Header[0x0A] == PCI_CLASS_BRIDGE_P2P) && (Vendor == 0x8086) &&
        (Bus == 0) && (Header[0x1A] > Header[0x19] + 33)) {
      *Low = Header[0x19];
      *High = Header[0x1A];
      *Found = TRUE;
      return EFI_SUCCESS;
    }
  }
  return EFI_SUCCESS;
}

VOID DisconnectUsbBehindBridge()
{
  UINT8 Low = 0, High = 0;
  BOOLEAN Found = FALSE;
  if (EFI_ERROR(FindUsbBridgeBusRange(&Low, &High, &Found)) || !Found) {
    return;
  }
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiPciIoProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_PCI_IO_PROTOCOL *PciIo = nullptr;
    UINT8 ClassCode[3] = {};
    UINTN Segment = 0, Bus = 0, Device = 0, Function = 0;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&PciIo))) ||
        EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint8, PCI_CLASSCODE_OFFSET, 3, ClassCode)) ||
        EFI_ERROR(PciIo->GetLocation(PciIo, &Segment, &Bus, &Device, &Function))) {
      continue;
    }
    if ((ClassCode[2] == PCI_CLASS_SERIAL) && (ClassCode[1] == PCI_CLASS_SERIAL_USB) && (Bus >= Low) && (Bus <= High)) {
      gBS->DisconnectController(Handles[Index], nullptr, nullptr);
    }
  }
}

UINT32 ManagerVersionOf(const UINT16 (&Version)[4])
{
  return PdImage::ManagerVersion(Version);
}

}  // namespace

EFI_STATUS EFIAPI PdUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image)
{
  DisconnectUsbBehindBridge();
  if (Image == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Manager == nullptr) {
    return EFI_NOT_FOUND;
  }
  UINTN Count = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  EFI_STATUS Status = GetControllersCached(&Count, &Records);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Count == 0) || (Count > ZR_PD_MAX_CONTROLLERS)) {
    return EFI_UNSUPPORTED;
  }
  BOOLEAN Ours = FALSE;
  for (UINTN Index = 0; Index < Count; Index++) {
    Ours = Ours || CompareGuid(&Records[Index].DeviceGuid, &Image->Capsule.CapsuleGuid);
  }
  if (!Ours) {
    return EFI_UNSUPPORTED;
  }

  SignalFirmwareUpdateActive(TRUE);
  UINT8 Flags = 0;
  if (!EFI_ERROR(EcReadRamByte(kEcUpdateFlags, &Flags)) && ((Flags & BIT2) != 0)) {
    EcWriteRamByte(kEcUpdateFlags, static_cast<UINT8>(Flags & ~BIT2));
  }
  gBS->Stall(100 * kMs);
  EcWriteRamByte(kEcHandshakeRegister, kHandshakeCallback);

  Status = EFI_SUCCESS;
  for (UINTN Index = 0; Index < Count; Index++) {
    ZR_PD_CONTROLLER_RECORD &Record = Records[Index];
    if (PcdGetBool(PcdPdRecoveryActive) && ((Record.I2cAddress >> 1) != PcdGet8(PcdPdRecoveryAddress))) {
      continue;
    }
    HandshakeAround(Record, kHandshakeBefore);
    if (!CompareGuid(&Record.DeviceGuid, &Image->Capsule.CapsuleGuid)) {
      continue;
    }
    UINT32 Size = Image->Capsule.CapsuleImageSize;
    if ((Size > PdImage::kMaxImageSize) || (Image->Capsule.HeaderSize > Size) ||
        (Size - Image->Capsule.HeaderSize < PdImage::kMinPayloadAfterHeader) ||
        (Size <= ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET)) {
      break;
    }
    gLoaded.Image = Image;
    gLoaded.Payload = Zr::ByteView(reinterpret_cast<CONST UINT8 *>(Image) + ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET,
                                   Size - ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET);
    UINT16 New[4] = {}, Current[4] = {};
    GetImageVersion(static_cast<UINT8>(Index), New);
    GetCurrentVersion(static_cast<UINT8>(Index), Current);
    HandshakeAround(Record, kHandshakeBefore);
    Manager->ReportUpdateStatus(&Image->Capsule.CapsuleGuid, ManagerVersionOf(New), ZR_LAST_ATTEMPT_UNSUCCESSFUL,
                                ManagerVersionOf(Current));
    CHAR8 Name[sizeof Record.Name + 1] = {};
    CopyMem(Name, Record.Name, sizeof Record.Name);
    Zr::PoolPtr<CHAR16> WideName(AsciiToWideCopy(Name));
    Status = UpdateOnePdController(Image, static_cast<UINT8>(Index), Current, New, WideName.Get());
    UINT32 Code = PdImage::LastAttemptStatus(Status);
    Manager->ReportUpdateStatus(&Image->Capsule.CapsuleGuid, ManagerVersionOf(New), Code,
                                ManagerVersionOf((Code == 0) ? New : Current));
    HandshakeAround(Record, kHandshakeAfter);
  }
  gLoaded.Image = nullptr;
  gLoaded.Payload = Zr::ByteView();
  gLoaded.Copy.Reset();

  if (gHandshakeStarted) {
    gBS->Stall(1000 * kMs);
    EcWriteRamByte(kEcHandshakeRegister, kHandshakeFinish);
    gBS->Stall(6000 * kMs);
    EcWriteRamByte(kEcHandshakeRegister, kHandshakeEnd);
    gBS->Stall(5000 * kMs);
    for (UINTN Try = 0; Try < 20; Try++) {
      gBS->Stall(500 * kMs);
      UINT8 Back = 0;
      if (!EFI_ERROR(EcReadRamByte(kEcControllersBack, &Back)) && ((Back & BIT0) != 0)) {
        gBS->Stall(500 * kMs);
        break;
      }
    }
  } else {
    EcWriteRamByte(kEcHandshakeRegister, kHandshakeEnd);
  }
  SignalFirmwareUpdateActive(FALSE);
  return Status;
}

}  // namespace TypeCPd
