/** @file
  Entry of the board data driver: its two protocols at once, everything
  else in notifications.
**/

#include "BoardData.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CpuThermalData.h>
#include <Protocol/PlatformDataArea.h>
#include <Protocol/SmbiosUpdate.h>
#include <Protocol/ThermalVendorInfo.h>
}

extern "C" UINT8 BoardDataDxeStrings[];

namespace BoardData {
namespace {

constexpr UINT32 kStepCpuThermal = 0xF0A;
constexpr UINT32 kStepPlatformDataArea = 0xC1A;
constexpr UINT32 kMsrTemperatureTarget = 0x1A2;

/// Published at EndOfDxe for the platform.
constexpr EFI_GUID kEndOfDxeBoardGuid = {0x49E6875B, 0xCF8B, 0x4937, {0x81, 0x97, 0xF0, 0xE3, 0x57, 0x71, 0x33, 0xF2}};

constinit ZR_ERROR_SIGNAL_PROTOCOL mErrorSignal = {SignalErrorCode};
constinit EFI_HII_HANDLE mHiiHandle = nullptr;
constinit VOID *mSmbiosRegistration = nullptr;
constinit VOID *mThermalRegistration = nullptr;
constinit VOID *mDataAreaRegistration = nullptr;
constinit VOID *mSetupEnterRegistration = nullptr;
constinit VOID *mPreBootRegistration = nullptr;

extern "C" VOID EFIAPI OnCpuThermalData(EFI_EVENT Event, VOID *Context)
{
  UINT8 *Area = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrCpuThermalDataProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Area))) ||
      (Area == nullptr)) {
    return;
  }
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepCpuThermal, FALSE);
  Area[ZR_CPU_THERMAL_DATA_TJMAX_OFFSET] =
    static_cast<UINT8>(RShiftU64(AsmReadMsr64(kMsrTemperatureTarget), 16) & 0xFF);
  Zr::PoolPtr<ZR_THERMAL_VENDOR_INFO> Info = Zr::AllocateZeroed<ZR_THERMAL_VENDOR_INFO>();
  if (Info) {
    Info->VendorId = 0x8086;
    Info->Family = 0xFF;
    EFI_HANDLE Handle = nullptr;
    if (!EFI_ERROR(
          gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrThermalVendorInfoProtocolGuid, Info.Get(), nullptr))) {
      Info.Release();  // lives until the end of boot services
    }
  }
  ReportCheckpoint(kStepCpuThermal, TRUE);
}

extern "C" VOID EFIAPI OnPlatformDataArea(EFI_EVENT Event, VOID *Context)
{
  ReportCheckpoint(kStepPlatformDataArea, FALSE);
  VOID *Area = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrPlatformDataAreaProtocolGuid, nullptr, &Area))) {
    return;
  }
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepPlatformDataArea, TRUE);
}

extern "C" VOID EFIAPI OnSetupEnter(EFI_EVENT Event, VOID *Context) {}

extern "C" VOID EFIAPI OnBoardDataEndOfDxe(EFI_EVENT Event, VOID *Context)
{
  gBS->CloseEvent(Event);
  UINTN Size = sizeof(kEndOfDxeBoardGuid);
  PcdSetPtrS(PcdEndOfDxeBoardGuid, &Size, &kEndOfDxeBoardGuid);
}

/// Notifies on installations of Protocol and runs Notify once now for an
/// instance that may already be there.
VOID WatchProtocol(EFI_GUID *Protocol, EFI_EVENT_NOTIFY Notify, VOID **Registration, BOOLEAN SignalNow)
{
  EFI_EVENT Event = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Notify, nullptr, &Event))) {
    return;
  }
  if (EFI_ERROR(gBS->RegisterProtocolNotify(Protocol, Event, Registration))) {
    gBS->CloseEvent(Event);
    return;
  }
  if (SignalNow) {
    gBS->SignalEvent(Event);
  }
}

}  // namespace

}  // namespace BoardData

using namespace BoardData;

extern "C" EFI_STATUS EFIAPI BoardDataEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  // Before anything else touches the keyboard controller.
  ReadEcVersion();

  if (mHiiHandle == nullptr) {
    mHiiHandle = HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, BoardDataDxeStrings, nullptr);
  }
  InstallPlatformSupport();
  EFI_HANDLE Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrErrorSignalProtocolGuid, &mErrorSignal, nullptr);

  WatchProtocol(&gZrSmbiosUpdateProtocolGuid, PublishSmbiosData, &mSmbiosRegistration, TRUE);
  WatchProtocol(&gZrCpuThermalDataProtocolGuid, OnCpuThermalData, &mThermalRegistration, TRUE);
  WatchProtocol(&gZrPlatformDataAreaProtocolGuid, OnPlatformDataArea, &mDataAreaRegistration, TRUE);
  WatchProtocol(&gZrSetupEnterSignalGuid, OnSetupEnter, &mSetupEnterRegistration, FALSE);
  WatchProtocol(&gZrPreBootTasksReadySignalGuid, FixPanelBrightnessTable, &mPreBootRegistration, FALSE);

  EFI_EVENT EndOfDxe = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnBoardDataEndOfDxe, nullptr, &gEfiEndOfDxeEventGroupGuid,
                     &EndOfDxe);
  return EFI_SUCCESS;
}
