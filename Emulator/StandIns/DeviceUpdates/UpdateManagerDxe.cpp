/** @file
  The platform's device-firmware update manager, as far as the device
  drivers see it: registration, progress, status reports and the update
  package file. It appears at EndOfDxe, once every driver waits for it, and
  hands the images of opt/zr/update-images (UpdateImageHeader entries back
  to back) to the drivers registered for their GUIDs when DisplayReady is
  raised; opt/zr/update-package is the package file "Firmware.BIN".
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/FirmwareUpdateManager.h>
}

namespace {

struct Device {
  EFI_GUID Guid;
  ZR_DEVICE_UPDATE_CALLBACK Callback;
};

constexpr UINTN kMaxDevices = 8;
constinit Device gDevices[kMaxDevices] = {};
constinit UINTN gDeviceCount = 0;

/// A fw_cfg file in pool; NULL when it is absent.
UINT8 *ReadFwCfgFile(CONST CHAR8 *Name, UINTN *Size)
{
  FIRMWARE_CONFIG_ITEM Item = {};
  if (RETURN_ERROR(QemuFwCfgFindFile(Name, &Item, Size)) || (*Size == 0)) {
    return nullptr;
  }
  UINT8 *Data = static_cast<UINT8 *>(AllocatePool(*Size));
  if (Data != nullptr) {
    QemuFwCfgSelectItem(Item);
    QemuFwCfgReadBytes(*Size, Data);
  }
  return Data;
}

EFI_STATUS EFIAPI RegisterDevice(EFI_GUID *Guid, UINT32, UINT32 Version, UINT32, UINT32, UINT32 Flags, CHAR8 *Long,
                                 CHAR8 *Short, ZR_DEVICE_UPDATE_CALLBACK Callback)
{
  DEBUG((DEBUG_INFO, "ZR-UPDATE register %a (%a) %g version=0x%08x flags=0x%x\n", Short, Long, Guid, Version, Flags));
  if (gDeviceCount == kMaxDevices) {
    return EFI_OUT_OF_RESOURCES;
  }
  gDevices[gDeviceCount++] = {*Guid, Callback};
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowUpdateProgress(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, CHAR16 *Current, CHAR16 *New,
                                     UINT8 Percent, UINT8)
{
  if (Percent == 100) {
    DEBUG((DEBUG_INFO, "ZR-UPDATE progress 100 current=%s new=%s\n", (Current != nullptr) ? Current : u"-"_c16,
           (New != nullptr) ? New : u"-"_c16));
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowUpdateError(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, UINT16, UINT16)
{
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI NotCalled()
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ReadUpdateFile(VOID **Buffer, UINTN *Size, CHAR16 *Name)
{
  DEBUG((DEBUG_INFO, "ZR-UPDATE read-file %s\n", Name));
  *Buffer = ReadFwCfgFile("opt/zr/update-package", Size);
  return (*Buffer != nullptr) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI VerifyImage(ZR_UPDATE_IMAGE_HEADER *, UINTN)
{
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReportUpdateStatus(EFI_GUID *Guid, UINT32 Attempt, UINT32 Last, UINT32 Current)
{
  DEBUG((DEBUG_INFO, "ZR-UPDATE status %g attempt=0x%08x last=%u current=0x%08x\n", Guid, Attempt, Last, Current));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetVersionInfo(EFI_GUID *, UINT32 *, UINT32 *, UINT32 *)
{
  return EFI_UNSUPPORTED;
}

constinit ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL gManager = {
  RegisterDevice, ShowUpdateProgress, ShowUpdateError, NotCalled,          NotCalled,
  ReadUpdateFile, VerifyImage,        NotCalled,       ReportUpdateStatus, GetVersionInfo,
};

VOID EFIAPI DeliverImages(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  UINTN Size = 0;
  UINT8 *Images = ReadFwCfgFile("opt/zr/update-images", &Size);
  if (Images == nullptr) {
    return;
  }
  for (UINTN Offset = 0; Offset + sizeof(ZR_UPDATE_IMAGE_HEADER) <= Size;) {
    auto *Image = reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Images + Offset);
    UINT32 Length = Image->Capsule.CapsuleImageSize;
    if ((Length < sizeof(ZR_UPDATE_IMAGE_HEADER)) || (Length > Size - Offset)) {
      break;
    }
    for (UINTN Index = 0; Index < gDeviceCount; Index++) {
      if (CompareMem(&gDevices[Index].Guid, &Image->Capsule.CapsuleGuid, sizeof(EFI_GUID)) == 0) {
        // The drivers get an aligned copy, as the manager's own buffer would be.
        VOID *Copy = AllocateCopyPool(Length, Image);
        EFI_STATUS Status = (Copy != nullptr) ? gDevices[Index].Callback(static_cast<ZR_UPDATE_IMAGE_HEADER *>(Copy))
                                              : EFI_OUT_OF_RESOURCES;
        DEBUG((DEBUG_INFO, "ZR-UPDATE delivered %g (%r)\n", &gDevices[Index].Guid, Status));
        if (Copy != nullptr) {
          FreePool(Copy);
        }
      }
    }
    Offset += Length;
  }
  FreePool(Images);
}

VOID EFIAPI OnEndOfDxe(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  EFI_EVENT Deliver = nullptr;
  VOID *Registration = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DeliverImages, nullptr, &Deliver))) {
    gBS->RegisterProtocolNotify(&gZrDisplayReadySignalGuid, Deliver, &Registration);
  }
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gBS->InstallProtocolInterface(&Handle, &gZrFirmwareUpdateManagerProtocolGuid, EFI_NATIVE_INTERFACE, &gManager);
  DEBUG((DEBUG_INFO, "ZR-UPDATE manager (%r)\n", Status));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI UpdateManagerDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_EVENT Event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxe, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
}
