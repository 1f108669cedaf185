/** @file
  One evaluation of the cover policy per boot: the report, the credential
  demand, the TPM clear through SMM and the latched sensor state.
**/

#include "ChassisSentry.h"

#include <Zr/Scopes.h>

extern "C" {
#include <Guid/SecuritySmmRequest.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/CredentialQuery.h>
#include <Protocol/ErrorMessageText.h>
}

extern "C" UINT8 ChassisSentryStrings[];

namespace Cover {

BOOLEAN gTpmClearedThisBoot = FALSE;
EFI_HII_HANDLE gHiiHandle = nullptr;
UINT8 gEvaluatedFlags = 0;

extern "C" EFI_STATUS EFIAPI GetCoverErrorMessage(UINT32 Code, CHAR8 *Language, CHAR16 **Description, CHAR16 **Item,
                                                  CHAR16 **Footer);

namespace {

constexpr UINT32 kEndOfDxeErrorValue = 0x00061000;
constexpr UINT8 kNoStoreState = 0;

constinit ZR_COVER_INFO_STORE_PROTOCOL *mStore = nullptr;
constinit ZR_ERROR_MESSAGE_TEXT_PROTOCOL mTexts = {GetCoverErrorMessage};

#pragma pack(push, 1)
struct TpmClearMessage {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;
  ZR_SECURITY_SMM_REQUEST Body;
};
#pragma pack(pop)
static_assert(sizeof(TpmClearMessage) == 56);

BOOLEAN CredentialSet(ZR_CREDENTIAL_QUERY_PROTOCOL &Credentials, CONST CHAR16 *Name)
{
  ZR_CREDENTIAL_RECORD Record = {};
  UINTN Size = sizeof(Record);
  UINT64 State = 0;
  return !EFI_ERROR(Credentials.QueryCredential(MutableText(Name), MutableText(u""_c16), &Size, &Record, &State)) &&
         (State == 1);
}

VOID EFIAPI OnEndOfDxeReport(EFI_EVENT Event, VOID *)
{
  ReportStatusCode(EFI_ERROR_CODE, kEndOfDxeErrorValue);
  gBS->CloseEvent(Event);
}

VOID ReportCoverEvent(UINT32 Code)
{
  ReportStatusCode(kPostErrorLateNotice, Code);
  EFI_EVENT Event = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxeReport, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
}

VOID ClearTpmViaSmm()
{
  EFI_STATUS Status = EFI_OUT_OF_RESOURCES;
  {
    Zr::CommBufferScope Borrowed;
    TpmClearMessage *Message = nullptr;
    if (!EFI_ERROR(AcquireCommBuffer(reinterpret_cast<VOID **>(&Message), sizeof(*Message)))) {
      CopyGuid(&Message->HeaderGuid, &gZrSecuritySmmRequestGuid);
      Message->MessageLength = sizeof(ZR_SECURITY_SMM_REQUEST);
      Message->Body.Function = ZR_SECURITY_SMM_CLEAR_TPM;
      Message->Body.Status = EFI_NOT_FOUND;
      UINTN Size = sizeof(*Message);
      Status = SmmCommunicateAndRecycle(Message, &Size);
      if (!EFI_ERROR(Status)) {
        Status = static_cast<EFI_STATUS>(Message->Body.Status);
      }
    }
  }
  // A failed clear keeps the request in the store, so the next boot asks again.
  if (Status == EFI_SUCCESS) {
    Store()->SetCoverFlags(ZR_COVER_FLAG_CLEAR_TPM);
    gTpmClearedThisBoot = TRUE;
  }
}

VOID RegisterTextProvider()
{
  if (gHiiHandle == nullptr) {
    gHiiHandle = HiiAddPackages(&gEfiCallerIdGuid, gImageHandle, ChassisSentryStrings, nullptr);
  }
  if (gHiiHandle != nullptr) {
    EFI_HANDLE Handle = nullptr;
    gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrErrorMessageTextProtocolGuid, &mTexts, nullptr);
  }
}

}  // namespace

ZR_COVER_INFO_STORE_PROTOCOL *Store()
{
  if (mStore == nullptr) {
    gBS->LocateProtocol(&gZrCoverInfoStoreProtocolGuid, nullptr, reinterpret_cast<VOID **>(&mStore));
  }
  return mStore;
}

BOOLEAN CredentialsExist()
{
  ZR_CREDENTIAL_QUERY_PROTOCOL *Credentials = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gZrCredentialQueryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Credentials))) ||
      (Credentials == nullptr)) {
    return FALSE;
  }
  return CredentialSet(*Credentials, u"AdminPW"_c16) ||
         (CredentialSet(*Credentials, u"QorvLocalUser1"_c16) && CredentialSet(*Credentials, u"QorvRemoteUser"_c16));
}

EFI_STATUS StoreCoverRecord(const ZR_LIDGUARD_INFO &Record)
{
  ZR_COVER_INFO_STORE_PROTOCOL *Keeper = Store();
  if (Keeper == nullptr) {
    return EFI_NOT_FOUND;
  }
  UINT8 Policy[4] = {Record.Policy, Record.CoverLock, Record.PowerOffOnRemoval, Record.ClearTpmOnRemoval};
  EFI_STATUS Status = Keeper->SetCoverPolicy(Policy);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 State[3] = {Record.SensorState, Record.LockState, kNoStoreState};
  return Keeper->SetCoverState(State);
}

VOID EvaluateCoverPolicy(ZR_LIDGUARD_INFO &Record, ZR_COVER_SENSOR_PROTOCOL &Sensor, BOOLEAN *Changed)
{
  BOOLEAN Intact = Sensor.IsCoverIntact();
  RegisterTextProvider();
  gEvaluatedFlags = Record.Flags;
  CoverDecision Decision = DecideCoverPolicy(Record.Policy, Record.Flags, Intact, CredentialsExist());
  if (Decision.ReportCode != 0) {
    ReportCoverEvent(Decision.ReportCode);
  }
  if (Decision.CredentialRequired) {
    PcdSetBoolS(PcdCoverCredentialRequired, TRUE);
  }
  if (Decision.ClearTpm) {
    ClearTpmViaSmm();
  }
  PcdSetBoolS(PcdCoverPolicyFlag, Decision.PolicyActive);
  if (ApplyDecision(Record, Decision, Intact)) {
    *Changed = TRUE;
  }
}

}  // namespace Cover
