/** @file
  The ME recovery state machine: at DisplayReadySignal the state kept in SMM
  and the ME status decide whether to restore the ME from MeCurrent.BIN, to
  promote the freshly flashed image to known good, or to do nothing.
**/

#include <Zr/Scopes.h>

#include "EngineReflash.h"

extern "C" {
#include <Guid/MeRecoveryStateMessage.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/EmbeddedRecoveryDeviceLib.h>
#include <Library/HiiLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/DialogService.h>
#include <Protocol/SmmCommunication.h>
}

namespace EngineReflash {

namespace {

constexpr UINT8 kNoticeTimeoutS = 15;

CHAR16 *AttemptFailedName()
{
  return MutableText(u"RecoveryAttemptFailed"_c16);
}

EFI_STATUS SendRecoveryMessage(ZR_ME_RECOVERY_STATE_MESSAGE *Body)
{
  constexpr UINTN kHeader = OFFSET_OF(EFI_SMM_COMMUNICATE_HEADER, Data);
  Zr::CommBufferScope Buffers;
  VOID *Buffer = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(&Buffer, kHeader + sizeof *Body);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  auto *Header = static_cast<EFI_SMM_COMMUNICATE_HEADER *>(Buffer);
  CopyGuid(&Header->HeaderGuid, &gZrMeRecoveryStateSmmGuid);
  Header->MessageLength = sizeof *Body;
  Body->Status = EFI_NOT_STARTED;
  CopyMem(Header->Data, Body, sizeof *Body);
  UINTN Size = kHeader + sizeof *Body;
  Status = SmmCommunicateAndRecycle(Buffer, &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CopyMem(Body, Header->Data, sizeof *Body);
  return Body->Status;
}

EFI_STATUS GetSecondState(UINT8 *State)
{
  ZR_ME_RECOVERY_STATE_MESSAGE Body = {};
  Body.Command = ZR_ME_RECOVERY_GET_SECOND_STATE;
  EFI_STATUS Status = SendRecoveryMessage(&Body);
  *State = Body.State;
  return Status;
}

VOID ResetCold()
{
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

VOID SecondStateCheck()
{
  UINT8 State = 0;
  if (!EFI_ERROR(GetSecondState(&State)) && (State == kStateSecond4)) {
    SetMeRecoveryState(kStateSecond4);
    ResetCold();
  }
}

VOID ResetQuery()
{
  ZR_ME_RECOVERY_STATE_MESSAGE Body = {};
  Body.Command = ZR_ME_RECOVERY_QUERY_RESET;
  Body.Argument = PcdGetBool(PcdMeStatusBit4) ? 1 : 0;
  if (!EFI_ERROR(SendRecoveryMessage(&Body)) && (Body.ResetNeeded != 0)) {
    ResetCold();
  }
}

/// A notice with the driver's strings and one Continue button.
VOID ShowMeNotice(Zr::Span<CONST UINT16> Lines, UINT8 Timeout)
{
  ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
  if (EFI_ERROR(GetDialogService(&Service))) {
    return;
  }
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(&gZrMeUpdateStringsGuid));
  if (!Handles || (Handles[0] == nullptr)) {
    HiiAddPackages(&gZrMeUpdateStringsGuid, gImageHandle, EngineReflashStrings, nullptr);
    Handles.Reset(HiiGetHiiHandles(&gZrMeUpdateStringsGuid));
  }
  if (!Handles || (Handles[0] == nullptr)) {
    return;
  }
  EFI_HII_HANDLE Package = Handles[0];
  constexpr UINTN kMaxLines = 20;
  ZR_DIALOG_LINE_ENTRY LineEntries[kMaxLines] = {};
  ZR_DIALOG_LINE_ENTRY *LinePointers[kMaxLines + 1] = {};
  Zr::PoolPtr<CHAR16> Texts[kMaxLines];
  UINTN Count = 0;
  for (UINT16 Id : Lines) {
    if (Count == kMaxLines) {
      break;
    }
    Texts[Count].Reset(GetHiiStringWithFallback(Package, Id));
    if (!Texts[Count]) {
      continue;
    }
    LineEntries[Count].Text = Texts[Count].Get();
    LinePointers[Count] = &LineEntries[Count];
    Count++;
  }
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(Package, kStrMeTitle));
  Zr::PoolPtr<CHAR16> Label(GetHiiStringWithFallback(Package, kStrContinue));
  ZR_DIALOG_BUTTON_ENTRY Button = {Label.Get(), 2};
  ZR_DIALOG_BUTTON_ENTRY *ButtonPointers[2] = {&Button, nullptr};
  UINT64 Selection = 0;
  Zr::ConsoleDialogScope Console;
  Service->ShowNoticeBox(Title.Get(), 0, LinePointers, ButtonPointers, 0, 1, 1, 0, &Selection, Timeout != 0 ? 1 : 0,
                         Timeout, 0);
}

constexpr UINT16 kUpdateFailedLines[] = {kStrUpdateFailed1, kStrUpdateFailed2, kStrEmpty};
constexpr UINT16 kRestoreFailedLines[] = {kStrRestoreFailed1, kStrRestoreFailed2, kStrEmpty,
                                          kStrRestoreFailed3, kStrRestoreFailed4, kStrEmpty};
constexpr UINT16 kRestoreStartLines[] = {kStrCorruption, kStrEmpty, kStrEmpty, kStrContinueRestore, kStrEmpty};
constexpr UINT16 kMeDisabledLines[] = {kStrCorruption, kStrEmpty,     kStrEmpty, kStrDisabled1,    kStrDisabled2,
                                       kStrDisabled3,  kStrDisabled4, kStrEmpty, kStrContinueBoot, kStrEmpty};

EFI_STATUS RestoreMeFromCurrent()
{
  LogMeEvent(kEventRestoreStarted);
  FoundImage Current = {};
  BOOLEAN VerifyFailed = FALSE;
  Zr::PoolPtr<UINT8> Image;
  UINTN Size = 0;
  EFI_STATUS Status = FindImageVolume(u"MeCurrent.BIN"_c16, TRUE, &Current, &VerifyFailed);
  if (!EFI_ERROR(Status)) {
    // The restore flashes what it verified; the pending file is its record.
    CopyImageFile(Current.Volume, Current.Gpt, u"MeCurrent.BIN"_c16, u"MePending.BIN"_c16, FALSE);
    Image = static_cast<Zr::PoolPtr<UINT8> &&>(Current.Data);
    Size = Current.Size;
  }
  if (!Image) {
    if (VerifyFailed) {
      LogMeEvent(kEventImageInvalid);
      ShowMeNotice(kRestoreFailedLines, 0);
    } else {
      LogMeEvent(kEventNoImage);
    }
    Status = EFI_NOT_FOUND;
  } else {
    Status = UpdateMeFirmware(Image.Get(), Size, TRUE);
  }
  if (!EFI_ERROR(Status)) {
    ResetCold();
    return Status;
  }
  ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL *Embedded = nullptr;
  if (!EFI_ERROR(GetEmbeddedRecoveryDevice(&Embedded))) {
    UINT8 One = 1;
    gRT->SetVariable(AttemptFailedName(), &gZrSetupVariableGuid,
                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                     sizeof One, &One);
    ResetCold();
  }
  return Status;
}

BOOLEAN HobReportsMeDisabled()
{
  VOID *Hob = GetFirstGuidHob(&gZrMeStatusHobGuid);
  if ((Hob == nullptr) || (GET_GUID_HOB_DATA_SIZE(Hob) < sizeof(UINT32))) {
    return FALSE;
  }
  UINT32 Status = *static_cast<UINT32 *>(GET_GUID_HOB_DATA(Hob));
  return ((Status & 0xF) == kMeStateDisabled) && (((Status >> 16) & 0xF) == 2);
}

}  // namespace

EFI_STATUS GetMeRecoveryState(UINT8 *State)
{
  ZR_ME_RECOVERY_STATE_MESSAGE Body = {};
  Body.Command = ZR_ME_RECOVERY_GET_STATE;
  EFI_STATUS Status = SendRecoveryMessage(&Body);
  *State = EFI_ERROR(Status) ? kStateUnknown : Body.State;
  return Status;
}

EFI_STATUS SetMeRecoveryState(UINT8 State)
{
  ZR_ME_RECOVERY_STATE_MESSAGE Body = {};
  Body.Command = ZR_ME_RECOVERY_SET_STATE;
  Body.NewState = State;
  return SendRecoveryMessage(&Body);
}

VOID ShowUpdateFailedNotice(BOOLEAN)
{
  ShowMeNotice(kUpdateFailedLines, kNoticeTimeoutS);
}

VOID MeRecoveryCheck()
{
  UINT8 Marker = 0;
  UINTN Size = sizeof Marker;
  if (gRT->GetVariable(AttemptFailedName(), &gZrSetupVariableGuid, nullptr, &Size, &Marker) != EFI_NOT_FOUND) {
    gRT->SetVariable(AttemptFailedName(), &gZrSetupVariableGuid, 0, 0, nullptr);
    return;
  }
  UINT8 MeState = PcdGet8(PcdMeState);
  BOOLEAN Status2Bit6 = PcdGetBool(PcdMeStatus2Bit6);
  UINT8 Mode = PcdGet8(PcdMeOperationMode);
  UINT8 State = kStateUnknown;
  EFI_STATUS Read = GetMeRecoveryState(&State);
  BOOLEAN HobDisabled = HobReportsMeDisabled();
  if (!IsMeEnabled() || IsDescriptorOverrideActive() || EFI_ERROR(Read) || HobDisabled) {
    if (State == kStateUpdateFailed) {
      ShowMeNotice(kMeDisabledLines, 0);
      SetMeRecoveryState(kStateNoticeShown);
    }
    if (HobDisabled) {
      ResetQuery();
    }
    return;
  }
  switch (State) {
  case kStateUpdateStarted:
    SetMeRecoveryState(kStateUpdateFailed);
    LogMeEvent(kEventInterrupted);
    ConnectBootDevices();
    DeletePendingImages();
    RestoreMeFromCurrent();
    return;
  case kStateUpdateFinished:
    ConnectBootDevices();
    if (MeState == kMeStateNormal) {
      PromotePendingImage();
      SetMeRecoveryState(kStatePromoted);
      ResetCold();
      return;
    }
    DeletePendingImages();
    LogMeEvent(kEventNotNormal);
    SecondStateCheck();
    return;
  case kStateUpdateFailed:
    if (IsFastBootActive()) {
      ConnectUsbHostsOnce();
    }
    ConnectBootDevices();
    ShowMeNotice(kRestoreStartLines, kNoticeTimeoutS);
    SetMeRecoveryState(kStateNoticeShown);
    RestoreMeFromCurrent();
    return;
  default: break;
  }
  if (Status2Bit6) {
    LogMeEvent(kEventStatus2Bit6);
    SecondStateCheck();
  } else if ((MeState == kMeStateDisabled) && (Mode == 3)) {
    LogMeEvent(kEventDisabledMode3);
    SecondStateCheck();
  } else if (MeState == kMeStateRecovery) {
    ConnectBootDevices();
    RestoreMeFromCurrent();
  } else if (MeState == kMeStateNormal) {
    ResetQuery();
  }
}

}  // namespace EngineReflash
