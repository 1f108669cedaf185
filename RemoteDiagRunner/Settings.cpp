/** @file
  The two setup variables of the remote diagnostics and the decision
  whether this boot runs the diagnostics by itself.
**/

#include "RemoteDiagRunner.h"
#include "RunRules.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrTimeLib.h>
}

namespace Diag {
namespace {

STATIC_ASSERT(sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS) == 2053, "settings record");
STATIC_ASSERT(sizeof(ZR_REMOTE_DIAGNOSTICS_RESULT) == 274, "result record");

/// Reads a whole variable into pool; shorter than Minimum counts as
/// unreadable. Larger variables are kept whole (only the record is used).
EFI_STATUS ReadRecord(const CHAR16 *Name, UINTN Minimum, VOID **Record)
{
  UINTN Size = 0;
  EFI_STATUS Status = GetVariable2(Name, &gZrSetupVariableGuid, Record, &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Size < Minimum) {
    ZeroMem(*Record, Size);
    FreePool(*Record);
    *Record = nullptr;
    return EFI_BAD_BUFFER_SIZE;
  }
  return EFI_SUCCESS;
}

BOOLEAN IsSetupActive()
{
  VOID *Marker = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&gZrSetupActiveMarkerGuid, nullptr, &Marker));
}

}  // namespace

VOID SettingsCopy::Reset()
{
  if (mRecord != nullptr) {
    ZeroMem(mRecord, sizeof(*mRecord));
    FreePool(mRecord);
    mRecord = nullptr;
  }
}

EFI_STATUS ReadSettings(SettingsCopy &Settings)
{
  return ReadRecord(DIAG_SETTINGS_NAME, sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS), Settings.Slot());
}

EFI_STATUS WriteSettings(const ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings)
{
  return gRT->SetVariable(MutableText(DIAG_SETTINGS_NAME), &gZrSetupVariableGuid, kNvBsRt,
                          sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS),
                          const_cast<ZR_REMOTE_DIAGNOSTICS_SETTINGS *>(Settings));
}

EFI_STATUS ReadBrowserSettings(SettingsCopy &Settings)
{
  VOID **Slot = Settings.Slot();
  *Slot = AllocateZeroPool(sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS));
  if (*Slot == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (!HiiGetBrowserData(&gZrSetupVariableGuid, DIAG_SETTINGS_NAME, sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS),
                         static_cast<UINT8 *>(*Slot))) {
    Settings.Reset();
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteBrowserSettings(const ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings)
{
  return HiiSetBrowserData(&gZrSetupVariableGuid, DIAG_SETTINGS_NAME, sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS),
                           reinterpret_cast<const UINT8 *>(Settings), nullptr)
           ? EFI_SUCCESS
           : EFI_NOT_FOUND;
}

EFI_STATUS ReadLastExecutionData(ZR_REMOTE_DIAGNOSTICS_RESULT **Record)
{
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return ReadRecord(DIAG_RESULT_NAME, sizeof(ZR_REMOTE_DIAGNOSTICS_RESULT), reinterpret_cast<VOID **>(Record));
}

EFI_STATUS WriteLastExecutionData(ZR_REMOTE_DIAGNOSTICS_RESULT *Record)
{
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // While the form browser runs it holds its own copy, which it would
  // write back over the variable: that copy is updated first.
  if (IsSetupActive() &&
      !HiiSetBrowserData(&gZrSetupVariableGuid, DIAG_RESULT_NAME, sizeof(ZR_REMOTE_DIAGNOSTICS_RESULT),
                         reinterpret_cast<const UINT8 *>(Record), nullptr)) {
    return EFI_NOT_FOUND;
  }
  return gRT->SetVariable(MutableText(DIAG_RESULT_NAME), &gZrSetupVariableGuid, kNvBsRt,
                          sizeof(ZR_REMOTE_DIAGNOSTICS_RESULT), Record);
}

EFI_STATUS IsDiagnosticsDue(BOOLEAN *Due)
{
  *Due = FALSE;
  SettingsCopy Settings;
  EFI_STATUS Status = ReadSettings(Settings);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Settings->RunAtNextBoot != 0) {
    // Cleared before the run: a run that fails is not repeated.
    *Due = TRUE;
    Settings->RunAtNextBoot = 0;
    return WriteSettings(Settings.Get());
  }

  Zr::PoolPtr<ZR_REMOTE_DIAGNOSTICS_RESULT> Last;
  Status = ReadLastExecutionData(Last.Slot());
  if (EFI_ERROR(Status) || (Settings->Scheduled == 0)) {
    return Status;
  }
  EFI_TIME Now;
  Status = gRT->GetTime(&Now, nullptr);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 LastRun = 0;
  CopyMem(&LastRun, reinterpret_cast<UINT8 *>(Last.Get()) + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Time),
          sizeof(LastRun));
  *Due = PeriodElapsed(Settings->Frequency, LastRun, EfiTimeToSeconds(&Now));
  return EFI_SUCCESS;
}

}  // namespace Diag
