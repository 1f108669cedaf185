/** @file
  One diagnostics run as the user sees it: the start prompt of an automatic
  run, the four-step progress box, the network bring-up, the transport, the
  result record and the result box.
**/

#include "RemoteDiagRunner.h"
#include "RemoteDiagStrings.h"
#include "RunRules.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrNetworkSetupLib.h>
#include <Library/ZrTimeLib.h>
#include <Protocol/NetworkClient.h>
#include <Protocol/NetworkStack.h>
}

namespace Diag {
namespace {

/// The progress of one phase; it lasts for the whole boot.
struct PhaseProgress {
  UINT8 Base;
  EFI_STRING_ID Line;
  UINT8 LastPercent;
  BOOLEAN FirstCall;
  UINT64 LastDotsTime;
};

constinit PhaseProgress gDownload = {25, Text::kStepDownload, 0, TRUE, 0};
constinit PhaseProgress gExtract = {50, Text::kStepExtract, 0, TRUE, 0};
constinit PhaseProgress gUpload = {75, Text::kStepUpload, 0, TRUE, 0};
constinit UINT8 gDotsIndex = 0;
constinit BOOLEAN gNetworkStarted = FALSE;

constexpr UINT64 kDotsSeconds = 2;
constexpr UINTN kResultTextSize = 512;

/// String 25 plus the dots; Advance moves the dots on afterwards.
CHAR16 *GetWaitText(BOOLEAN Advance)
{
  CHAR16 *Text = GetDiagString(static_cast<EFI_STRING_ID>(Text::kWait0 + gDotsIndex));
  if (Advance) {
    gDotsIndex = static_cast<UINT8>((gDotsIndex + 1) % 4);
  }
  return Text;
}

UINT64 NowSeconds()
{
  EFI_TIME Now = {};
  gRT->GetTime(&Now, nullptr);
  return EfiTimeToSeconds(&Now);
}

EFI_STATUS ShowPhaseProgress(PhaseProgress &Phase, UINTN Total, UINTN Done)
{
  UINT64 Now = NowSeconds();
  UINT8 Percent = PhasePercent(Phase.Base, Total, Done);
  BOOLEAN DotsDue = (Now - Phase.LastDotsTime) >= kDotsSeconds;
  if ((Percent <= Phase.LastPercent) && !Phase.FirstCall && !DotsDue) {
    return EFI_SUCCESS;
  }
  Zr::PoolPtr<CHAR16> Title(GetDiagString(Text::kRunTitle));
  Zr::PoolPtr<CHAR16> Step(GetDiagString(Phase.Line));
  Zr::PoolPtr<CHAR16> Wait(GetWaitText(DotsDue));
  if (DotsDue) {
    Phase.LastDotsTime = Now;
  }
  if (Title && Step && Wait) {
    CHAR16 *Lines[] = {Step.Get(), Wait.Get()};
    ShowDiagProgressBox(Title.Get(), Lines, Percent);
  }
  Phase.LastPercent = Percent;
  Phase.FirstCall = FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowDownloadProgress(UINTN Total, UINTN Done, VOID *, VOID *)
{
  return ShowPhaseProgress(gDownload, Total, Done);
}

EFI_STATUS EFIAPI ShowExtractProgress(UINTN Total, UINTN Done, VOID *, VOID *)
{
  return ShowPhaseProgress(gExtract, Total, Done);
}

EFI_STATUS EFIAPI ShowUploadProgress(UINTN Total, UINTN Done, VOID *, VOID *)
{
  return ShowPhaseProgress(gUpload, Total, Done);
}

/// The text of a result code, or NULL when its family has none for it.
CHAR16 *ResultPartText(EFI_STATUS Status)
{
  switch (ClassifyResult(Status)) {
  case ResultSource::Success: return GetDiagString(Text::kSuccess);
  case ResultSource::Table: {
    EFI_STRING_ID Id = ResultCodeStringId(Status);
    return (Id != 0) ? GetDiagString(Id) : nullptr;
  }
  case ResultSource::NetworkClient: {
    ZR_NETWORK_CLIENT_PROTOCOL *Client = nullptr;
    CHAR16 *Text = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gZrNetworkClientProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Client))) &&
        EFI_ERROR(Client->GetNetworkErrorText(Status, &Text)) && (Text != nullptr)) {
      FreePool(Text);
      Text = nullptr;
    }
    return Text;
  }
  case ResultSource::Internal: break;
  }
  return nullptr;
}

/// The network setup's own switch of the configuration backup.
VOID SetSuppressNetworkConfigBackup(BOOLEAN Set)
{
  UINT8 One = 1;
  gRT->SetVariable(MutableText(u"SuppressNetworkConfigBackup"_c16), &gZrNetworkConfigBackupGuid,
                   Set ? (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS) : 0, Set ? sizeof(One) : 0,
                   Set ? &One : nullptr);
}

/// The start prompt of an automatic run; FALSE when the run must not go on.
BOOLEAN ConfirmAutomaticStart(CHAR16 *Title, EFI_STATUS *RunStatus)
{
  Zr::PoolPtr<CHAR16> Soon(GetDiagString(Text::kStartingSoon));
  Zr::PoolPtr<CHAR16> Choice(GetDiagString(Text::kCancelOrContinue));
  if (!Soon || !Choice) {
    return FALSE;
  }
  CHAR16 *Lines[] = {Soon.Get(), Choice.Get()};
  // ESC leaves the selection all ones, whether or not the service writes it.
  UINT64 Selection = MAX_UINT64;
  EFI_STATUS Status = ShowDiagButtonBox(Title, Lines, 2, ZR_BUTTON_OK, ZR_BUTTON_OK, gMessageTimeout, &Selection);
  if ((Status == EFI_ABORTED) && (Selection == MAX_UINT64)) {
    *RunStatus = ZR_DIAG_STATUS_CANCELLED;
  }
  return (Status == EFI_SUCCESS) || (Status == EFI_TIMEOUT);
}

/// Network, transport and the restored network configuration.
EFI_STATUS RunSteps(CHAR16 *Title)
{
  Zr::PoolPtr<CHAR16> Step(GetDiagString(Text::kStepNetwork));
  Zr::PoolPtr<CHAR16> Wait(GetDiagString(Text::kWait0));
  if (!Step || !Wait) {
    return EFI_OUT_OF_RESOURCES;
  }
  CHAR16 *Lines[] = {Step.Get(), Wait.Get()};
  EFI_STATUS Status = ShowDiagProgressBox(Title, Lines, 0);
  if (EFI_ERROR(Status)) {
    return Status;  // no box, no run: recorded as the failure it is, not as success
  }

  ZR_NETWORK_STACK_PROTOCOL *Stack = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrNetworkStackProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Stack))) &&
      !EFI_ERROR(Stack->StartNetworkStack())) {
    gNetworkStarted = TRUE;
  }
  // This copy of the network setup always tries the wireless connection
  // when no wired interface reports media.
  Status = SelectNic(!gAutomaticMode, FALSE);
  if (EFI_ERROR(Status)) {
    return (Status == EFI_ABORTED) ? ZR_DIAG_STATUS_CANCELLED : ZR_NET_STATUS_NO_INTERFACE;
  }

  Status = ExecuteDiagnostics(&gRemoteDiagnostics, TRUE, ShowUploadProgress, ShowExtractProgress, ShowDownloadProgress);
  SetSuppressNetworkConfigBackup(TRUE);
  SaveOrRestoreIp4Config(FALSE);
  SetSuppressNetworkConfigBackup(FALSE);
  return Status;
}

VOID RecordResult(EFI_STATUS RunStatus)
{
  EFI_TIME Now;
  if (EFI_ERROR(gRT->GetTime(&Now, nullptr))) {
    return;
  }
  // The record needs no pool: short of memory for its text, the run's
  // status and time are still kept, with an empty text.
  ZR_REMOTE_DIAGNOSTICS_RESULT Record;
  ZeroMem(&Record, sizeof(Record));
  UINT64 Status = RunStatus;
  UINT64 Seconds = EfiTimeToSeconds(&Now);
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(&Record);
  CopyMem(Bytes + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Status), &Status, sizeof(Status));
  CopyMem(Bytes + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Time), &Seconds, sizeof(Seconds));
  Zr::PoolPtr<CHAR16> Format(GetDiagString(Text::kExecutedOn));
  if (Format) {
    CHAR16 Display[ZR_DISPLAY_TIME_CHARS];
    FormatDisplayTime(&Now, Display);
    // Printed into a zeroed, aligned buffer of the field's size: always
    // terminated inside it, and nothing of the stack follows into the record.
    CHAR16 Text[129] = {};
    UnicodeSPrint(Text, sizeof(Text), Format.Get(), Display);
    CopyMem(Bytes + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Text), Text, sizeof(Text));
  }
  WriteLastExecutionData(&Record);
}

}  // namespace

CHAR16 *FormatResultText(EFI_STATUS Status)
{
  Zr::PoolPtr<CHAR16> Part(ResultPartText(Status));
  if (!Part) {
    Part.Reset(GetDiagString(Text::kInternalError));
  }
  Zr::PoolPtr<CHAR16> Format(GetDiagString(Text::kLastStatus));
  Zr::PoolPtr<CHAR16> Result = Zr::AllocateZeroed<CHAR16>(kResultTextSize / sizeof(CHAR16));
  if (!Part || !Format || !Result) {
    return nullptr;
  }
  UnicodeSPrint(Result.Get(), kResultTextSize, Format.Get(), Part.Get());
  return Result.Release();
}

EFI_STATUS EFIAPI RunRemoteDiagnostics(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != kQuestionRunNow)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS RunStatus = EFI_SUCCESS;
  Zr::PoolPtr<CHAR16> Title(GetDiagString(Text::kRunTitle));
  if (!Title) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (!gAutomaticMode || ConfirmAutomaticStart(Title.Get(), &RunStatus)) {
    RunStatus = RunSteps(Title.Get());
  }
  if (gNetworkStarted) {
    ZR_NETWORK_STACK_PROTOCOL *Stack = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gZrNetworkStackProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Stack))) &&
        !EFI_ERROR(Stack->StopNetworkStack())) {
      gNetworkStarted = FALSE;
    }
  }
  RecordResult(RunStatus);

  EFI_STATUS Status = EFI_OUT_OF_RESOURCES;
  Zr::PoolPtr<CHAR16> Result(FormatResultText(RunStatus));
  if (Result) {
    CHAR16 *Lines[] = {Result.Get()};
    UINT64 Selection = 0;
    Status = ShowDiagButtonBox(Title.Get(), Lines, 1, ZR_BUTTON_OK, ZR_BUTTON_OK, gMessageTimeout, &Selection);
    if (Status == EFI_TIMEOUT) {
      Status = EFI_SUCCESS;
    }
  }
  gMessageTimeout = 0;

  if (gAutomaticMode) {
    gAutomaticMode = FALSE;
    gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  }
  return Status;
}

}  // namespace Diag
