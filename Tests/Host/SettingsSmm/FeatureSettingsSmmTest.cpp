/** @file
  The feature settings driver's load and ReadyToLock with each allocation refused in turn.
**/

#include "SmmModuleTest.h"

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupVariables.h>
#include <Protocol/FeatureCodeHandler.h>

EFI_STATUS EFIAPI FeatureSettingsEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
}

namespace {

class FeatureSettingsSmmTest : public Zr::Host::SmmModuleTest {
protected:
  void SetUp() override
  {
    SmmModuleTest::SetUp();
    for (const CHAR16 *Name : {u"SystemAudioInfo"_c16, u"ConfigChangePrompt"_c16, u"DptfOptions"_c16,
                               u"ZR_SecurityOptions"_c16, u"IntelOptaneOptions"_c16}) {
      SetVariable(Name, &gZrSetupVariableGuid, std::vector<UINT8>(16, 1));
    }
    SetVariable(u"SystemAudioDeviceConfigFlags"_c16, &gZrFactoryConfigGuid, std::vector<UINT8>(16, 0),
                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS);
  }
};

TEST_F(FeatureSettingsSmmTest, EveryAllocationOfLoadAndReadyToLockRefusedInTurn)
{
  // The record operation tables and the feature-code handler live as long as SMM; a group
  // whose copy or table could not be had is left out, and the others go on.
  EXPECT_EQ(SweepAllocationFailuresApart(
              LoadAndReadyToLock(FeatureSettingsEntry, &gZrFeatureCodeHandlerProtocolGuid,
                                 {&gZrVariableRecordOpsProtocolGuid, &gZrFeatureCodeHandlerProtocolGuid})),
            12u);
}

TEST_F(FeatureSettingsSmmTest, EveryAllocationOfAFeatureCodeScanRefusedInTurn)
{
  // The audio flags are held only between the scan's two brackets.
  const Zr::Host::AllocationFlow Flow = {
    "load and feature-code scan",
    [] {
      EXPECT_EQ(FeatureSettingsEntry(gImageHandle, gST), EFI_SUCCESS);
      auto *Codes = static_cast<ZR_FEATURE_CODE_HANDLER_PROTOCOL *>(Installed(&gZrFeatureCodeHandlerProtocolGuid));
      if (Codes == nullptr) {
        return EFI_OUT_OF_RESOURCES;
      }
      EFI_STATUS Status = Codes->BeginFeatureCodes();
      Codes->CheckFeatureCode(MutableText(u"AB"_c16));
      EFI_STATUS End = Codes->EndFeatureCodes();
      return EFI_ERROR(Status) ? Status : End;
    },
    [](EFI_STATUS Status, BOOLEAN Refused) {
      EXPECT_TRUE((Status == EFI_SUCCESS) || (Refused && (Status == EFI_OUT_OF_RESOURCES))) << Status;
    },
    [] {
      return AllInstalled({&gZrVariableRecordOpsProtocolGuid, &gZrFeatureCodeHandlerProtocolGuid});
    }};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 10u);
}

}  // namespace
