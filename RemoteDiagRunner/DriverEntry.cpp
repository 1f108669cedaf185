/** @file
  The driver entry: question handlers, the string package, the protocol and
  the automatic run when this boot is due for one.
**/

#include "RemoteDiagRunner.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

extern "C" UINT8 RemoteDiagRunnerStrings[];

namespace Diag {
namespace {

constinit VOID *gScheduledRunRegistration = nullptr;

struct QuestionHandler {
  UINT16 QuestionId;
  ZR_QUESTION_HANDLER Handler;
};

constexpr QuestionHandler kHandlers[] = {
  {kQuestionDownloadUrl, OnCustomDownloadUrl}, {kQuestionRunNow, RunRemoteDiagnostics},
  {kQuestionUploadUrl, OnCustomUploadUrl},     {kQuestionUploadUser, OnUploadUserName},
  {kQuestionUploadPassword, OnUploadPassword}, {kQuestionLastResult, OnLastResult},
};

VOID EFIAPI ScheduledRunNotify(EFI_EVENT Event, VOID *Context)
{
  // One automatic run per boot, whatever installs the signal again.
  gBS->CloseEvent(Event);
  // The run shows dialogs and waits for the network; it ends with a reset
  // and never comes back here to raise the level again.
  gBS->RestoreTPL(TPL_APPLICATION);
  BOOLEAN DialogActive = PcdGetBool(PcdPostDialogActive);
  PcdSetBoolS(PcdPostDialogActive, TRUE);
  gMessageTimeout = 5;
  gAutomaticMode = TRUE;
  ZR_QUESTION_CALLBACK_BLOCK Block = {};
  Block.QuestionId = kQuestionRunNow;
  RunRemoteDiagnostics(&Block);
  PcdSetBoolS(PcdPostDialogActive, DialogActive);
}

}  // namespace

}  // namespace Diag

extern "C" EFI_STATUS EFIAPI RemoteDiagRunnerEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  using namespace Diag;
  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL *Registry = nullptr;
  EFI_STATUS Status =
    gBS->LocateProtocol(&gZrQuestionCallbackRegistryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Registry));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  for (const QuestionHandler &Entry : kHandlers) {
    Status = Registry->RegisterQuestionHandler(Entry.QuestionId, Entry.Handler);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }

  gStrings = HiiAddPackages(&gZrRemoteDiagStringsGuid, ImageHandle, RemoteDiagRunnerStrings, nullptr);
  gMessageTimeout = 0;

  EFI_HANDLE ProtocolHandle = nullptr;
  Status = gBS->InstallMultipleProtocolInterfaces(&ProtocolHandle, &gZrRemoteDiagnosticsProtocolGuid,
                                                  &gRemoteDiagnostics, nullptr);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  BOOLEAN Due = FALSE;
  IsDiagnosticsDue(&Due);
  if (!Due) {
    return EFI_SUCCESS;
  }
  DEBUG((DEBUG_INFO, "RemoteDiagRunner: diagnostics are due this boot\n"));
  EFI_HANDLE MarkerHandle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&MarkerHandle, &gZrPendingWorkMarkerGuid, nullptr, nullptr);
  EFI_EVENT Event = nullptr;
  Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ScheduledRunNotify, nullptr, &Event);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return gBS->RegisterProtocolNotify(&gZrPreBootTasksReadySignalGuid, Event, &gScheduledRunRegistration);
}
