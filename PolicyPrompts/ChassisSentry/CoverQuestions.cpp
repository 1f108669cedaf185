/** @file
  The Lidguard form's questions: the form opens with the policy lowered
  when no administrator credential exists, and turning the policy off
  clears its two actions.
**/

#include "ChassisSentry.h"

extern "C" {
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/QuestionCallbackRegistry.h>
}

namespace Cover {
namespace {

constexpr UINTN kFormOpenQuestion = 0x310C;
constexpr UINTN kPolicyQuestion = 0x310E;
constexpr UINTN kPolicyActionQuestion = 0x310F;

BOOLEAN ReadBrowserRecord(ZR_LIDGUARD_INFO &Record)
{
  return HiiGetBrowserData(&gZrSetupVariableGuid, u"LidguardInfo"_c16, sizeof(Record),
                           reinterpret_cast<UINT8 *>(&Record));
}

VOID WriteBrowserRecord(const ZR_LIDGUARD_INFO &Record)
{
  HiiSetBrowserData(&gZrSetupVariableGuid, u"LidguardInfo"_c16, sizeof(Record),
                    reinterpret_cast<CONST UINT8 *>(&Record), nullptr);
}

EFI_STATUS EFIAPI OnLidguardFormOpen(ZR_QUESTION_CALLBACK_BLOCK *)
{
  ZR_LIDGUARD_INFO Record = {};
  if (!ReadBrowserRecord(Record)) {
    return EFI_NOT_FOUND;
  }
  if (CredentialsExist()) {
    return EFI_SUCCESS;
  }
  if ((Record.Policy == ZR_COVER_POLICY_ADMIN_PASSWORD) || (Record.Policy == ZR_COVER_POLICY_ADMIN_CREDENTIAL)) {
    Record.Policy = ZR_COVER_POLICY_NOTIFY;
    WriteBrowserRecord(Record);
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI OnLidguardPolicyChange(ZR_QUESTION_CALLBACK_BLOCK *)
{
  ZR_LIDGUARD_INFO Record = {};
  if (ReadBrowserRecord(Record) && (Record.Policy == ZR_COVER_POLICY_DISABLED)) {
    Record.PowerOffOnRemoval = 0;
    Record.ClearTpmOnRemoval = 0;
    WriteBrowserRecord(Record);
  }
  return EFI_SUCCESS;
}

}  // namespace

VOID RegisterQuestionHandlers()
{
  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL *Registry = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gZrQuestionCallbackRegistryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Registry))) ||
      (Registry == nullptr)) {
    return;
  }
  Registry->RegisterQuestionHandler(kFormOpenQuestion, OnLidguardFormOpen);
  Registry->RegisterQuestionHandler(kPolicyQuestion, OnLidguardPolicyChange);
  Registry->RegisterQuestionHandler(kPolicyActionQuestion, OnLidguardPolicyChange);
}

}  // namespace Cover
