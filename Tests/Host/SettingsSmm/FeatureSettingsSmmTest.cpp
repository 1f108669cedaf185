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

class FeatureSettingsSmmTest : public Zr::Host::SmmModuleTest {};

TEST_F(FeatureSettingsSmmTest, EveryAllocationOfLoadAndReadyToLockRefusedInTurn)
{
  for (const CHAR16 *Name : {u"SystemAudioInfo"_c16, u"ConfigChangePrompt"_c16, u"DptfOptions"_c16,
                             u"ZR_SecurityOptions"_c16, u"IntelOptaneOptions"_c16}) {
    SetVariable(Name, &gZrSetupVariableGuid, std::vector<UINT8>(16, 1));
  }
  SetVariable(u"SystemAudioDeviceConfigFlags"_c16, &gZrFactoryConfigGuid, std::vector<UINT8>(16, 0));
  // The record operation tables and the feature-code handler live as long as SMM; a group
  // whose copy or table could not be had is left out, and the others go on.
  EXPECT_EQ(SweepAllocationFailuresApart(
              LoadAndReadyToLock(FeatureSettingsEntry, &gZrFeatureCodeHandlerProtocolGuid,
                                 {&gZrVariableRecordOpsProtocolGuid, &gZrFeatureCodeHandlerProtocolGuid})),
            12u);
}

}  // namespace
