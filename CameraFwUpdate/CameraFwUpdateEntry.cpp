/** @file
  Entry of CameraFwUpdate: waits for the update manager and the boot-phase
  signals, registers the integrated camera and tells the embedded
  controller that the camera may be updated.
**/

#include "CameraFwUpdate.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Camera {

namespace {

constexpr UINT8 kEcUpdateFlags = 0x7B;
constexpr UINT8 kEcCameraUpdatable = BIT6;
constexpr UINTN kEcSettleUs = 5000;
constexpr UINT32 kRegistrationFlags = 0x0D;

BOOLEAN IsInstalled(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface));
}

}  // namespace

VOID InstallPendingWorkMarker()
{
  if (gCamera.MarkerInstalled) {
    return;
  }
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrPendingWorkMarkerGuid, nullptr, nullptr))) {
    gCamera.MarkerInstalled = TRUE;
  }
}

VOID EFIAPI SetCameraEcFlag(EFI_EVENT Event, VOID *)
{
  if (!IsInstalled(&gZrCameraEcSkipMarkerGuid)) {
    UINT8 Flags = 0;
    if (!EFI_ERROR(EcReadRamByte(kEcUpdateFlags, &Flags))) {
      EcWriteRamByte(kEcUpdateFlags, Flags | kEcCameraUpdatable);
      gBS->Stall(kEcSettleUs);
    }
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
}

EFI_STATUS RegisterCamera(UINT32 CurrentVersion, const CameraInfoEntry &Entry)
{
  EFI_GUID *Device = nullptr;
  if (Entry.Method == kMethodDirect) {
    Device = &gZrCameraDirectImageGuid;
  } else if (Entry.Method == kMethodFmp) {
    Device = &gZrCameraFmpImageGuid;
  } else {
    return EFI_SUCCESS;
  }
  if (gCamera.Manager == nullptr) {
    return EFI_NOT_READY;
  }
  return gCamera.Manager->RegisterDevice(
    Device, ZR_UPDATE_DEVICE_KIND, CurrentVersion, ZR_UPDATE_DEVICE_COUNT, ZR_UPDATE_DEVICE_CLASS, kRegistrationFlags,
    const_cast<CHAR8 *>("Camera Controller"), const_cast<CHAR8 *>("Camera"), CameraUpdateCallback);
}

VOID EFIAPI OnUpdateManagerReady(EFI_EVENT Event, VOID *)
{
  UINT8 Config[64] = {};
  UINTN Size = sizeof Config;
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"CommonBuiltInDevsConfig"_c16), &gZrSetupVariableGuid, nullptr, &Size, Config);
  if (!EFI_ERROR(Status) && (Size >= 1) && (Config[0] != 0) &&
      !EFI_ERROR(gBS->LocateProtocol(&gZrFirmwareUpdateManagerProtocolGuid, nullptr,
                                     reinterpret_cast<VOID **>(&gCamera.Manager)))) {
    UINT32 Command = 0;
    if (EFI_ERROR(ReadFwUpdateCmdSts(&Command)) || ((Command & ZR_FW_UPDATE_CMD_PENDING) == 0)) {
      if (IsInstalled(&gZrDisplayReadySignalGuid)) {
        SetCameraEcFlag(nullptr, nullptr);
      } else {
        RegisterProtocolNotifyHandler(&gZrDisplayReadySignalGuid, TPL_CALLBACK, SetCameraEcFlag, nullptr, nullptr);
      }
    }
    CameraInfoEntry Info[kMaxCameras] = {};
    Status = ReadCameraInfo(Info, &Size);
    DeviceFirmwareRecord Record = {};
    if (!EFI_ERROR(Status)) {
      if ((Info[0].VendorId != 0xFFFF) || (Info[0].ProductId != 0xFFFF)) {
        if (Info[0].Version != 0xFFFFFFFF) {
          Zr::PoolPtr<CHAR16> Text(FormatCameraVersion(Info[0].Version));
          WriteCameraVersionText(Text.Get());
        }
        if (!EFI_ERROR(ReadCameraRecord(&Record))) {
          gCamera.CameraRecordVersion = Record.Version;
          RegisterCamera(gCamera.CameraRecordVersion, Info[0]);
        } else {
          InstallPendingWorkMarker();
        }
      }
    } else if ((Status != EFI_NOT_FOUND) && !EFI_ERROR(ReadCameraRecord(&Record))) {
      gCamera.CameraRecordVersion = Record.Version;
    } else {
      InstallPendingWorkMarker();
    }
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
}

}  // namespace Camera

extern "C" EFI_STATUS EFIAPI CameraUpdateEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_STATUS Status = RegisterProtocolNotifyHandler(&gZrFirmwareUpdateManagerProtocolGuid, TPL_CALLBACK,
                                                    Camera::OnUpdateManagerReady, nullptr, nullptr);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  RegisterProtocolNotifyHandler(&gZrPreBootTasksReadySignalGuid, TPL_CALLBACK, Camera::OnCameraInventoryPoint, nullptr,
                                nullptr);
  RegisterProtocolNotifyHandler(&gZrSetupEnterSignalGuid, TPL_CALLBACK, Camera::OnSetupEntry, nullptr, nullptr);
  return EFI_SUCCESS;
}
