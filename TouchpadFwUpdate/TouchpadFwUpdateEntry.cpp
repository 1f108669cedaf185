/** @file
  Entry of TouchpadFwUpdate: the touchpad record, registration of the
  present vendor's touchpad with the update manager, and the package walk
  when an update is pending from outside.
**/

#include "TouchpadFwUpdate.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Touchpad {

constinit DriverState gTouchpad = {};

namespace {

constexpr UINT32 kRecordAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kRegistrationFlags = 0x0D;

constinit Vendor kVendors[] = {
  {kVendor04F3, &gZrClickPadImageGuid04F3, &gZrClickPadFmpDriverFile04F3Guid, ClickPadCallback04F3},
  {kVendor06CB, &gZrClickPadImageGuid06CB, &gZrClickPadFmpDriverFile06CBGuid, ClickPadCallback06CB},
};

VOID InstallPendingWorkMarker()
{
  EFI_HANDLE Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrPendingWorkMarkerGuid, nullptr, nullptr);
}

}  // namespace

const Vendor *FindVendor(UINT16 VendorId)
{
  for (const Vendor &Row : kVendors) {
    if (Row.VendorId == VendorId) {
      return &Row;
    }
  }
  return nullptr;
}

EFI_STATUS AccessClickPadDeviceInfo(BOOLEAN Read)
{
  if (!Read) {
    return gRT->SetVariable(MutableText(u"ZrClickPadDeviceInfo"_c16), &gZrSetupVariableGuid, kRecordAttributes,
                            sizeof gTouchpad.Record, &gTouchpad.Record);
  }
  ClickPadDeviceInfoRecord Record = {};
  UINTN Size = sizeof Record;
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"ZrClickPadDeviceInfo"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Record);
  if (!EFI_ERROR(Status) && (Size != sizeof Record)) {
    Status = EFI_BAD_BUFFER_SIZE;  // not a record of ours
  }
  gTouchpad.Record = EFI_ERROR(Status) ? ClickPadDeviceInfoRecord{} : Record;
  return Status;
}

CHAR16 *FormatClickPadVersion(UINT32 Version)
{
  constexpr UINTN kChars = 9;
  CHAR16 *Text = static_cast<CHAR16 *>(AllocateZeroPool(kChars * sizeof(CHAR16)));
  if (Text != nullptr) {
    UnicodeSPrint(Text, kChars * sizeof(CHAR16), u"%02X%02X%02X%02X"_c16, (Version >> 24) & 0xFF,
                  (Version >> 16) & 0xFF, (Version >> 8) & 0xFF, Version & 0xFF);
  }
  return Text;
}

VOID SetVersionText(CHAR16 **Text, UINT32 Version)
{
  CHAR16 *Old = *Text;
  *Text = FormatClickPadVersion(Version);
  if (Old != nullptr) {
    FreePool(Old);
  }
}

EFI_STATUS RegisterClickPad(UINT32 CurrentVersion, EFI_GUID *DeviceGuid, ZR_DEVICE_UPDATE_CALLBACK Callback)
{
  if (gTouchpad.Manager == nullptr) {
    return EFI_NOT_READY;
  }
  return gTouchpad.Manager->RegisterDevice(
    DeviceGuid, ZR_UPDATE_DEVICE_KIND, CurrentVersion, ZR_UPDATE_DEVICE_COUNT, ZR_UPDATE_DEVICE_CLASS,
    kRegistrationFlags, const_cast<CHAR8 *>("ClickPad Controller"), const_cast<CHAR8 *>("ClickPad"), Callback);
}

namespace {

/// The touchpad's image out of the update package, when an update is
/// pending from outside; a written image ends the boot with a cold reset.
VOID WalkUpdatePackage()
{
  UINT8 Probe[16] = {};
  UINTN Size = sizeof Probe;
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"ClickPad"_c16), &gZrDeviceFirmwareRecordGuid, nullptr, &Size, Probe);
  const Vendor *Row = FindVendor(gTouchpad.Record.VendorId);
  if (EFI_ERROR(Status) && (Status != EFI_BUFFER_TOO_SMALL) && ((gTouchpad.Record.Flags & kPackagePending) != 0) &&
      (gTouchpad.Manager != nullptr) && (Row != nullptr)) {
    VOID *Buffer = nullptr;
    UINTN Length = 0;
    Status = gTouchpad.Manager->ReadUpdateFile(&Buffer, &Length, MutableText(u"Firmware.BIN"_c16));
    Zr::PoolPtr<UINT8> Package(static_cast<UINT8 *>(Buffer));
    EFI_GUID System = {};
    CopyMem(&System, PcdGetPtr(PcdSystemFirmwareImageGuid), sizeof System);
    Zr::ByteView Entry;
    if (!EFI_ERROR(Status) && Package && (Length != 0) &&
        FindPackageEntry(Zr::ByteView(Package.Get(), Length), *Row->ImageGuid, System, &Entry)) {
      UINTN Pages = EFI_SIZE_TO_PAGES(Entry.Size());
      VOID *Copy = AllocatePages(Pages);
      if (Copy != nullptr) {
        ZeroMem(Copy, EFI_PAGES_TO_SIZE(Pages));
        CopyMem(Copy, Entry.Data(), Entry.Size());
        gTouchpad.Record.Flags &= ~kPackagePending;
        UpdateDeviceFromImage(static_cast<ZR_UPDATE_IMAGE_HEADER *>(Copy));
        FreePages(Copy, Pages);
      }
    }
    if (gTouchpad.ResetRequired) {
      gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    }
  }
}

}  // namespace

VOID EFIAPI OnClickPadVidPid(EFI_EVENT Event, VOID *)
{
  gTouchpad.Manager = GetFirmwareUpdateManager();
  UINT8 VidPid[4] = {};
  UINTN Size = sizeof VidPid;
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"ZrClickPadVidPid"_c16), &gZrSetupVariableGuid, nullptr, &Size, VidPid);
  const Vendor *Row = nullptr;
  if (!EFI_ERROR(Status) && (Size >= sizeof VidPid)) {
    Row = FindVendor(static_cast<UINT16>(VidPid[2] | (VidPid[3] << 8)));
  }
  if (Row != nullptr) {
    if (EFI_ERROR(AccessClickPadDeviceInfo(TRUE)) || (gTouchpad.Record.VendorId != Row->VendorId)) {
      gTouchpad.Record = {Row->VendorId, kInitialVersion, 0};
      gTouchpad.CurrentVersion = kInitialVersion;
      AccessClickPadDeviceInfo(FALSE);
    } else {
      // The pending mark of the own touchpad stays until the package walk
      // takes it; only a written update clears it in the store.
      gTouchpad.Record.Flags &= kPackagePending;
      gTouchpad.CurrentVersion = gTouchpad.Record.Version;
    }
    SetVersionText(&gTouchpad.CurrentText, gTouchpad.CurrentVersion);
    RegisterClickPad(gTouchpad.CurrentVersion, Row->ImageGuid, Row->Callback);
  }
  gTouchpad.RecordChecked = TRUE;
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  if (gTouchpad.WalkDeferred) {
    gTouchpad.WalkDeferred = FALSE;
    WalkUpdatePackage();
  }
}

VOID EFIAPI OnClickPadBundlePoint(EFI_EVENT Event, VOID *)
{
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  if (gTouchpad.RecordChecked) {
    WalkUpdatePackage();
  } else {
    // Before the record check there is neither a manager nor the present
    // touchpad's pending mark; the check runs the walk once it is done.
    gTouchpad.WalkDeferred = TRUE;
  }
}

EFI_STATUS ClickPadUpdateEntry()
{
  UINT32 Command = 0;
  BOOLEAN CommandPending = !EFI_ERROR(ReadFwUpdateCmdSts(&Command)) && ((Command & ZR_FW_UPDATE_CMD_PENDING) != 0);
  // The device record is read only when no update command is pending.
  if (CommandPending || EFI_ERROR(AccessClickPadDeviceInfo(TRUE)) ||
      ((gTouchpad.Record.Flags & kPackagePending) != 0)) {
    InstallPendingWorkMarker();
  }
  RegisterProtocolNotifyHandler(&gZrPreBootTasksReadySignalGuid, TPL_CALLBACK, OnClickPadVidPid, nullptr, nullptr);
  RunNowOrAtDisplayReady(OnClickPadBundlePoint);
  return EFI_SUCCESS;
}

}  // namespace Touchpad
