/** @file
  The PD controllers: the inventory read once, their registration with the
  update manager, PdFirmwareUpdateProtocol, the "CFWI" requests to the PD
  flash SMM handler and the device-mode read through the EC mailbox.
**/

#include <Zr/Scopes.h>

#include "PdImageLayout.h"
#include "TypeCPdUpdate.h"

extern "C" {
#include <Guid/PdFlashRequest.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PdFirmwareUpdate.h>
#include <Protocol/SmmCommunication.h>
}

namespace TypeCPd {

constinit LoadedImage gLoaded = {};
constinit UINT32 gDetailCode = 0;
constinit BOOLEAN gHandshakeStarted = FALSE;

namespace {

constinit UINTN gCount = 0;
constinit ZR_PD_CONTROLLER_RECORD *gRecords = nullptr;
constinit BOOLEAN gInventoryRead = FALSE;

// EC I/O mailbox.
constexpr UINT16 kMailboxStatus = 0x244;
constexpr UINT16 kMailboxAddress = 0x245;
constexpr UINT16 kMailboxData0 = 0x246;
constexpr UINT16 kMailboxData1 = 0x247;
constexpr UINT16 kMailboxData2 = 0x248;
constexpr UINT16 kMailboxData3 = 0x249;
constexpr UINT16 kMailboxCommand = 0x25F;
constexpr UINT32 kMailboxPolls = 100000;

/// Sends one request for Record; the handler answers in place. *Completed
/// tells that the handler was reached, whatever it answered.
EFI_STATUS SendFlashRequest(ZR_PD_FLASH_REQUEST *Request, BOOLEAN *Completed = nullptr)
{
  EFI_SMM_COMMUNICATION_PROTOCOL *Communication = nullptr;
  if (EFI_ERROR(GetSmmCommunication(&Communication))) {
    return EFI_NOT_FOUND;
  }
  Zr::CommBufferScope Buffers;
  VOID *Buffer = nullptr;
  CopyGuid(&Request->HeaderGuid, &gZrPdFlashSmmGuid);
  Request->MessageLength = ZR_PD_FLASH_MESSAGE_LENGTH;
  Request->Signature = ZR_PD_FLASH_SIGNATURE;
  Request->Status = EFI_DEVICE_ERROR;
  EFI_STATUS Status = AcquireCommBufferCopy(&Buffer, sizeof *Request, Request);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Size = sizeof *Request;
  Status = SmmCommunicateAndRecycle(Buffer, &Size);
  CopyMem(Request, Buffer, sizeof *Request);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Completed != nullptr) {
    *Completed = TRUE;
  }
  gDetailCode = Request->DetailCode;
  return Request->Status;
}

BOOLEAN WaitMailbox()
{
  for (UINT32 Poll = 0; Poll < kMailboxPolls; Poll++) {
    if ((IoRead8(kMailboxStatus) & BIT0) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

/// The inventory's failure, or EFI_INVALID_PARAMETER for an index past it.
EFI_STATUS ControllerAt(UINT8 Index, ZR_PD_CONTROLLER_RECORD **Record)
{
  UINTN Count = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  EFI_STATUS Status = GetControllersCached(&Count, &Records);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Index >= Count) {
    return EFI_INVALID_PARAMETER;
  }
  *Record = &Records[Index];
  return EFI_SUCCESS;
}

CONST ZR_PD_CONTROLLER_RECORD *RecordAt(UINT8 Index)
{
  ZR_PD_CONTROLLER_RECORD *Record = nullptr;
  return EFI_ERROR(ControllerAt(Index, &Record)) ? nullptr : Record;
}

CONST CHAR16 *PlaceName(UINT8 Place)
{
  switch (Place) {
  case 1: return u"Front"_c16;
  case 2: return u"Back"_c16;
  case 4: return u"Left"_c16;
  case 8: return u"Right"_c16;
  case 16: return u"Dock"_c16;
  case 32: return u"Top"_c16;
  case 64: return u"Bottom"_c16;
  case 128: return u"Module/Exp"_c16;
  default: return u""_c16;
  }
}

CHAR16 *BuildControllerLabel(const ZR_PD_LOCATION &Location)
{
  constexpr UINTN kChars = 50;
  Zr::PoolPtr<CHAR16> Label = Zr::AllocateZeroed<CHAR16>(kChars);
  if (!Label) {
    return nullptr;
  }
  StrCatS(Label.Get(), kChars, (Location.Option == 1) ? u"Option PD "_c16 : u"Onboard PD "_c16);
  StrCatS(Label.Get(), kChars, PlaceName(Location.Place1));
  CHAR16 Digit[2] = {};
  if (Location.Number1 != 0) {
    Digit[0] = static_cast<CHAR16>(u'0' + Location.Number1);
    StrCatS(Label.Get(), kChars, Digit);
  }
  if (Location.Place2 != 0) {
    StrCatS(Label.Get(), kChars, u"/"_c16);
    StrCatS(Label.Get(), kChars, PlaceName(Location.Place2));
    if (Location.Number2 != 0) {
      Digit[0] = static_cast<CHAR16>(u'0' + Location.Number2);
      StrCatS(Label.Get(), kChars, Digit);
    }
  }
  return Label.Release();
}

CHAR16 *CopyText(CONST CHAR16 *Text)
{
  return static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Text), Text));
}

CHAR16 *ModuleLabel(const ZR_PD_CONTROLLER_RECORD &Record)
{
  switch (Record.ModuleType & 0x0F) {
  case 0: return CopyText(u"Discrete GFX"_c16);
  case 1: return CopyText(u"HDD"_c16);
  case 2: return CopyText(u"ODD"_c16);
  case 3: return CopyText(u"Legacy I/O"_c16);
  case 4: return CopyText(u"Communication"_c16);
  case 5: {
    UINT8 Address = Record.I2cAddress >> 1;
    if ((Address == 0x40) || (Address == 0x42) || (Address == 0x08)) {
      return BuildControllerLabel(ZR_PD_LOCATION{});
    }
    break;
  }
  default: break;
  }
  return CopyText(u"Reserved"_c16);
}

EFI_STATUS EFIAPI GetControllerNames(UINTN *Count, CHAR16 ***Names)
{
  if ((Count == nullptr) || (Names == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Total = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  if (EFI_ERROR(GetControllersCached(&Total, &Records)) || (Total == 0)) {
    *Count = 0;
    return EFI_SUCCESS;
  }
  UINTN Named = 0;
  for (UINTN Index = 0; Index < Total; Index++) {
    Named += (Records[Index].Kind != 1) ? 1 : 0;
  }
  Zr::PoolPtr<CHAR16 *> List = Zr::AllocateZeroed<CHAR16 *>(MAX(Named, 1u));
  if (!List) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Named; Index++) {
    List[Index] =
      (Records[Index].Kind == 0) ? BuildControllerLabel(Records[Index].Location) : ModuleLabel(Records[Index]);
    if (List[Index] == nullptr) {
      // A list with a hole in it is no list of names: none is handed out.
      for (UINTN Built = 0; Built < Index; Built++) {
        FreePool(List[Built]);
      }
      return EFI_OUT_OF_RESOURCES;
    }
  }
  *Count = Named;
  *Names = List.Release();
  return EFI_SUCCESS;
}

constinit ZR_PD_FIRMWARE_UPDATE_PROTOCOL *gProtocol = nullptr;

}  // namespace

EFI_STATUS GetControllersCached(UINTN *Count, ZR_PD_CONTROLLER_RECORD **Records)
{
  if ((Records == nullptr) || (Count == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!gInventoryRead) {
    ZR_PD_CONTROLLER_INVENTORY_PROTOCOL *Inventory = nullptr;
    EFI_STATUS Status =
      gBS->LocateProtocol(&gZrPdControllerInventoryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Inventory));
    if (EFI_ERROR(Status) || EFI_ERROR(Status = Inventory->GetControllers(&gCount, &gRecords))) {
      return Status;
    }
    if ((gRecords == nullptr) && (gCount != 0)) {
      return EFI_NOT_FOUND;
    }
    gInventoryRead = TRUE;
  }
  *Count = gCount;
  *Records = gRecords;
  return EFI_SUCCESS;
}

VOID HandshakeAround(const ZR_PD_CONTROLLER_RECORD &Record, UINT8 Value)
{
  if (Record.EcHandshake != 0) {
    EcWriteRamByte(kEcHandshakeRegister, Value);
  }
}

EFI_STATUS InstallPdFirmwareUpdateProtocol()
{
  if (gProtocol != nullptr) {
    return EFI_ALREADY_STARTED;
  }
  Zr::PoolPtr<ZR_PD_FIRMWARE_UPDATE_PROTOCOL> Interface = Zr::AllocateZeroed<ZR_PD_FIRMWARE_UPDATE_PROTOCOL>();
  if (!Interface) {
    return EFI_OUT_OF_RESOURCES;
  }
  Interface->GetControllerNames = GetControllerNames;
  Interface->GetCurrentVersion = GetCurrentVersion;
  Interface->GetImageVersion = GetImageVersion;
  Interface->StartUpdate = StartUpdate;
  Interface->GetProgress = GetProgress;
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gBS->InstallProtocolInterface(&Handle, &gZrPdFirmwareUpdateProtocolGuid, EFI_NATIVE_INTERFACE, Interface.Get());
  if (!EFI_ERROR(Status)) {
    gProtocol = Interface.Release();
  }
  return Status;
}

EFI_STATUS EFIAPI GetCurrentVersion(UINT8 Index, UINT16 Version[4])
{
  CONST ZR_PD_CONTROLLER_RECORD *Record = RecordAt(Index);
  if ((Record == nullptr) || (Version == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  HandshakeAround(*Record, kHandshakeBefore);
  ZR_PD_FLASH_REQUEST Request = {};
  Request.Command = ZR_PD_FLASH_READ_VERSION;
  Request.Controller = *Record;
  Request.ImageVersionByte = gLoaded.Image ? PdImage::ImageVersionByte(gLoaded.Payload, Record->SingleImage != 0) : 0;
  BOOLEAN Completed = FALSE;
  EFI_STATUS Status = SendFlashRequest(&Request, &Completed);
  if (Completed) {
    CopyMem(Version, Request.Version, sizeof Request.Version);
  }
  HandshakeAround(*Record, kHandshakeAfter);
  return Status;
}

EFI_STATUS EFIAPI GetImageVersion(UINT8 Index, UINT16 Version[4])
{
  ZR_PD_CONTROLLER_RECORD *Record = nullptr;
  EFI_STATUS Status = ControllerAt(Index, &Record);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Version == nullptr) || (gLoaded.Image == nullptr)) {
    return EFI_SUCCESS;
  }
  UINT16 Read[4] = {};
  if (PdImage::ImageVersion(gLoaded.Payload, Record->SingleImage != 0, Read)) {
    CopyMem(Version, Read, sizeof Read);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI StartUpdate(UINT8 Index)
{
  ZR_PD_CONTROLLER_RECORD *Record = nullptr;
  EFI_STATUS Status = ControllerAt(Index, &Record);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Record->EcHandshake != 0) {
    gHandshakeStarted = TRUE;
  }
  EFI_SMM_COMMUNICATION_PROTOCOL *Communication = nullptr;
  if (EFI_ERROR(GetSmmCommunication(&Communication))) {
    return EFI_NOT_FOUND;
  }
  if ((gLoaded.Image != nullptr) && !gLoaded.Copy) {
    UINT32 Size = gLoaded.Image->Capsule.CapsuleImageSize;
    VOID *Copy = nullptr;
    if (EFI_ERROR(gBS->AllocatePool(EfiReservedMemoryType, Size, &Copy))) {
      return EFI_OUT_OF_RESOURCES;
    }
    CopyMem(Copy, gLoaded.Image, Size);
    gLoaded.Copy.Reset(static_cast<UINT8 *>(Copy));
  }
  ZR_PD_FLASH_REQUEST Request = {};
  Request.Command = ZR_PD_FLASH_START;
  Request.ImageAddress = reinterpret_cast<UINTN>(gLoaded.Copy.Get());
  Request.ImageSize = gLoaded.Image ? gLoaded.Image->Capsule.CapsuleImageSize : 0;
  Request.Controller = *Record;
  return SendFlashRequest(&Request);
}

EFI_STATUS EFIAPI GetProgress(UINT8 Index, UINT8 *Percent)
{
  if (Percent == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  CONST ZR_PD_CONTROLLER_RECORD *Record = RecordAt(Index);
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_PD_FLASH_REQUEST Request = {};
  Request.Command = ZR_PD_FLASH_READ_PROGRESS;
  Request.ControllerIndex = Index;
  Request.Controller = *Record;
  EFI_STATUS Status = SendFlashRequest(&Request);
  *Percent = Request.Progress;
  return Status;
}

EFI_STATUS ReadPdDeviceMode(const ZR_PD_CONTROLLER_RECORD &Record, UINT8 *Mode)
{
  *Mode = 0xFF;
  if (!WaitMailbox()) {
    return EFI_TIMEOUT;
  }
  IoWrite8(kMailboxAddress, Record.I2cAddress >> 1);
  IoWrite8(kMailboxData0, 1);
  if (Record.Kind != 0) {
    IoWrite8(kMailboxData1, 1);
    IoWrite8(kMailboxData2, 0);
    IoWrite8(kMailboxCommand, 3);
  } else {
    IoWrite8(kMailboxData1, 2);
    IoWrite8(kMailboxData2, 0);
    IoWrite8(kMailboxData3, 0);
    IoWrite8(kMailboxCommand, (Record.EcHandshake != 0) ? 0xFF : 3);
  }
  IoWrite8(kMailboxStatus, 1);
  if (!WaitMailbox()) {
    return EFI_TIMEOUT;
  }
  *Mode = IoRead8(kMailboxData2);
  return EFI_SUCCESS;
}

CHAR16 *AsciiToWideCopy(CONST CHAR8 *Text)
{
  if (Text == nullptr) {
    return nullptr;
  }
  UINTN Length = AsciiStrLen(Text);
  Zr::PoolPtr<CHAR16> Wide = Zr::AllocateZeroed<CHAR16>(Length + 1);
  if (!Wide || EFI_ERROR(AsciiStrToUnicodeStrS(Text, Wide.Get(), Length + 1))) {
    return nullptr;
  }
  return Wide.Release();
}

}  // namespace TypeCPd
