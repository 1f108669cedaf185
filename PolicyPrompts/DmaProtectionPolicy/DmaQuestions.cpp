/** @file
  The setup questions around DMA protection: turning it on needs VT-d and
  no legacy support; turning either prerequisite off turns it off.
**/

#include "DmaProtection.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/QuestionCallbackRegistry.h>
}

extern "C" UINT8 DmaProtectionPolicyStrings[];

namespace Dma {
namespace {

constexpr UINTN kDmaQuestion = 0x9617;
constexpr UINTN kLegacyQuestion = 0x2019;
constexpr UINTN kVtdQuestion = 0xA0A0;

struct BrowserIntelOptions {
  UINT8 Bytes[sizeof(ZR_INTEL_TECHNOLOGIES_OPTIONS)];
};

BOOLEAN ReadOptions(BrowserIntelOptions &Options)
{
  return HiiGetBrowserData(&gZrSetupVariableGuid, u"IntelTechnologiesOptions"_c16, sizeof(Options.Bytes),
                           Options.Bytes);
}

BOOLEAN WriteOptions(const BrowserIntelOptions &Options)
{
  return HiiSetBrowserData(&gZrSetupVariableGuid, u"IntelTechnologiesOptions"_c16, sizeof(Options.Bytes), Options.Bytes,
                           nullptr);
}

/// VT-d from the browser's options, the legacy block from SecurityMemFlags.
EFI_STATUS GetDmaPrerequisites(UINT8 *VtdOn, BOOLEAN *Blocked)
{
  BrowserIntelOptions Options = {};
  if (ReadOptions(Options)) {
    *VtdOn = Options.Bytes[kVtdByte];
  }
  ZR_SECURITY_MEM_FLAGS Flags = {};
  if (HiiGetBrowserData(&gZrSetupVariableGuid, u"SecurityMemFlags"_c16, sizeof(Flags),
                        reinterpret_cast<UINT8 *>(&Flags))) {
    *Blocked = (Flags.DmaNotBlockedByLegacy == 0);
  }
  return ((*VtdOn == 1) && (*Blocked == FALSE)) ? EFI_SUCCESS : EFI_NOT_STARTED;
}

BOOLEAN ThunderboltAtNoSecurity()
{
  ZR_THUNDERBOLT Thunderbolt = {};
  return HiiGetBrowserData(&gZrSetupVariableGuid, u"Thunderbolt"_c16, sizeof(Thunderbolt),
                           reinterpret_cast<UINT8 *>(&Thunderbolt)) &&
         (Thunderbolt.SecurityLevel == 0);
}

EFI_STATUS EFIAPI OnDmaProtectionQuestion(ZR_QUESTION_CALLBACK_BLOCK *)
{
  BrowserIntelOptions Options = {};
  if (!ReadOptions(Options)) {
    return EFI_SUCCESS;
  }
  if (Options.Bytes[kDmaProtectionByte] == 0) {
    if (ThunderboltAtNoSecurity() && !SkipThunderboltAdjust()) {
      ShowDmaWarning(Warning::DisabledByUser);
    }
    return EFI_SUCCESS;
  }
  UINT8 VtdOn = 0xFF;
  BOOLEAN Blocked = static_cast<BOOLEAN>(0xFF);
  if (!EFI_ERROR(GetDmaPrerequisites(&VtdOn, &Blocked))) {
    LowerThunderboltSecurity(TRUE);
    return EFI_SUCCESS;
  }
  ShowDmaWarning(RefusalWarning(VtdOn, Blocked == TRUE));
  Options.Bytes[kDmaProtectionByte] = 0;
  WriteOptions(Options);
  return EFI_NOT_STARTED;
}

EFI_STATUS EFIAPI OnDmaPrerequisiteQuestion(ZR_QUESTION_CALLBACK_BLOCK *)
{
  UINT8 VtdOn = 0xFF;
  BOOLEAN Blocked = static_cast<BOOLEAN>(0xFF);
  if (!EFI_ERROR(GetDmaPrerequisites(&VtdOn, &Blocked))) {
    return EFI_SUCCESS;
  }
  BrowserIntelOptions Options = {};
  if (ReadOptions(Options) && (Options.Bytes[kDmaProtectionByte] == 1)) {
    Options.Bytes[kDmaProtectionByte] = 0;
    if (WriteOptions(Options)) {
      ShowDmaWarning((ThunderboltAtNoSecurity() && !SkipThunderboltAdjust()) ? Warning::DisabledByPrerequisiteTbt
                                                                             : Warning::DisabledByPrerequisite);
    }
  }
  return EFI_NOT_STARTED;
}

}  // namespace

EFI_STATUS RegisterDmaQuestions()
{
  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL *Registry = nullptr;
  EFI_STATUS Status =
    gBS->LocateProtocol(&gZrQuestionCallbackRegistryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Registry));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (HiiAddPackages(&gEfiCallerIdGuid, gImageHandle, DmaProtectionPolicyStrings, nullptr) == nullptr) {
    return EFI_SUCCESS;
  }
  Registry->RegisterQuestionHandler(kDmaQuestion, OnDmaProtectionQuestion);
  Registry->RegisterQuestionHandler(kLegacyQuestion, OnDmaPrerequisiteQuestion);
  return Registry->RegisterQuestionHandler(kVtdQuestion, OnDmaPrerequisiteQuestion);
}

}  // namespace Dma
