/** @file
  Entry of the cover-removal policy driver: one evaluation per boot, then
  the setup notifications that keep the stored policy in step.
**/

#include "ChassisSentry.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/SetupInfoString.h>
}

namespace Cover {
namespace {

constexpr UINT8 kStateProcessed = 1;
constexpr UINT32 kVolatileSetup = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

constinit ZR_COVER_SENSOR_PROTOCOL *mSensor = nullptr;
constinit VOID *mDisplayReadyRegistration = nullptr;
constinit VOID *mSetupEnterRegistration = nullptr;
constinit VOID *mSetupSubmitRegistration = nullptr;

BOOLEAN ReadStore(ZR_LIDGUARD_INFO &Record)
{
  ZR_COVER_INFO_STORE_PROTOCOL *Keeper = Store();
  return (Keeper != nullptr) && !EFI_ERROR(Keeper->GetCoverInfo(reinterpret_cast<UINT8 *>(&Record)));
}

extern "C" VOID EFIAPI OnDisplayReady(EFI_EVENT Event, VOID *)
{
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  ZR_LIDGUARD_INFO Record = {};
  if (ReadStore(Record) && ((Record.Flags & ~ZR_COVER_FLAG_CLEAR_TPM) != 0)) {
    Store()->SetCoverFlags(static_cast<UINT8>(Record.Flags & ~ZR_COVER_FLAG_CLEAR_TPM));
  }
  mSensor->RearmSensor();
  if (gTpmClearedThisBoot) {
    PcdSetBoolS(PcdSetupChangedAtBoot, TRUE);
  }
}

extern "C" VOID EFIAPI OnCoverSetupEnter(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  ZR_LIDGUARD_INFO Record = {};
  if (ReadStore(Record)) {
    gRT->SetVariable(MutableText(u"LidguardInfo"_c16), &gZrSetupVariableGuid, kVolatileSetup, sizeof(Record), &Record);
  }
}

extern "C" VOID EFIAPI OnCoverSetupSubmit(EFI_EVENT, VOID *)
{
  ZR_LIDGUARD_INFO Submitted = {};
  if (!HiiGetBrowserData(&gZrSetupVariableGuid, u"LidguardInfo"_c16, sizeof(Submitted),
                         reinterpret_cast<UINT8 *>(&Submitted))) {
    return;
  }
  ZR_LIDGUARD_INFO Stored = {};
  if (ReadStore(Stored) && (Stored.Policy == ZR_COVER_POLICY_DISABLED) &&
      (Submitted.Policy != ZR_COVER_POLICY_DISABLED) && (mSensor != nullptr)) {
    mSensor->RearmSensor();
  }
  StoreCoverRecord(Submitted);
}

/// Decides whether this boot evaluates: always in manufacturing mode, when
/// the policy is off or flags are pending, or once the store has booked a
/// pending removal.
BOOLEAN ShouldEvaluate(ZR_LIDGUARD_INFO &Record)
{
  if (InManufacturingMode() || (Record.Policy == ZR_COVER_POLICY_DISABLED) || (Record.Flags != 0) ||
      !mSensor->IsRemovalPending()) {
    return TRUE;
  }
  UINT8 State[3] = {Record.SensorState, Record.LockState, kStateProcessed};
  return !EFI_ERROR(Store()->SetCoverState(State)) && ReadStore(Record);
}

VOID PublishHistory(const ZR_LIDGUARD_INFO &Record)
{
  ZR_SETUP_INFO_STRING_PROTOCOL *Info = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrSetupInfoStringProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Info))) ||
      (Info == nullptr)) {
    return;
  }
  CHAR16 Text[39] = {};
  FormatCoverHistory(Record, Text);
  Info->SetInfoString(ZR_SETUP_INFO_COVER_HISTORY, Text);
}

BOOLEAN Installed(EFI_GUID *Signal)
{
  VOID *Interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(Signal, nullptr, &Interface));
}

/// The sensor, the lock and the stored record; FALSE ends the entry.
BOOLEAN CheckCover()
{
  ZR_LIDGUARD_INFO Record = {};
  if (!ReadStore(Record)) {
    return FALSE;
  }
  BOOLEAN Changed = FALSE;
  if (mSensor->SensorPresent != 0) {
    if (ShouldEvaluate(Record)) {
      EvaluateCoverPolicy(Record, *mSensor, &Changed);
    }
    PublishHistory(Record);
    if (Installed(&gZrDisplayReadySignalGuid)) {
      OnDisplayReady(nullptr, nullptr);
    } else {
      RegisterProtocolNotifyHandler(&gZrDisplayReadySignalGuid, TPL_CALLBACK, OnDisplayReady, nullptr,
                                    &mDisplayReadyRegistration);
    }
  }
  if (mSensor->LockPresent != 0) {
    UINT8 Old = Record.LockState;
    BOOLEAN Ready = mSensor->QueryLockReady();
    if (Ready) {
      if (Record.CoverLock == 1) {
        mSensor->LockCover(mSensor);
      } else {
        mSensor->UnlockCover();
      }
    }
    if ((Ready ? 1 : 0) != Old) {
      Record.LockState = Ready ? 1 : 0;
      Changed = TRUE;
    }
  }
  return !Changed || !EFI_ERROR(StoreCoverRecord(Record));
}

}  // namespace
}  // namespace Cover

using namespace Cover;

extern "C" EFI_STATUS EFIAPI ChassisSentryEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  if (EFI_ERROR(gBS->LocateProtocol(&gZrCoverSensorProtocolGuid, nullptr, reinterpret_cast<VOID **>(&mSensor)))) {
    return EFI_SUCCESS;
  }
  if ((mSensor != nullptr) && !CheckCover()) {
    return EFI_SUCCESS;
  }
  if (EFI_ERROR(RegisterProtocolNotifyHandler(&gZrSetupEnterSignalGuid, TPL_NOTIFY, OnCoverSetupEnter, nullptr,
                                              &mSetupEnterRegistration)) ||
      EFI_ERROR(RegisterProtocolNotifyHandler(&gZrSetupSubmitSignalGuid, TPL_CALLBACK, OnCoverSetupSubmit, nullptr,
                                              &mSetupSubmitRegistration))) {
    return EFI_SUCCESS;
  }
  EFI_HANDLE Marker = nullptr;
  if (EFI_ERROR(gBS->InstallProtocolInterface(&Marker, &gZrCoverCheckDoneMarkerGuid, EFI_NATIVE_INTERFACE, nullptr))) {
    return EFI_SUCCESS;
  }
  RegisterQuestionHandlers();
  return EFI_SUCCESS;
}
