/** @file
  The Thunderbolt settings driver's load and ReadyToLock with each allocation refused in turn.
**/

#include "SmmModuleTest.h"

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupVariables.h>

EFI_STATUS EFIAPI ThunderboltSettingsEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
}

namespace {

class ThunderboltSettingsSmmTest : public Zr::Host::SmmModuleTest {};

TEST_F(ThunderboltSettingsSmmTest, EveryAllocationOfLoadAndReadyToLockRefusedInTurn)
{
  ZR_HOST_PCD(PcdThunderboltId) = 0;
  SetVariable(u"Thunderbolt"_c16, &gZrSetupVariableGuid, std::vector<UINT8>(sizeof(ZR_THUNDERBOLT), 1));
  SetVariable(u"UsbPortsFactoryConfigFlags"_c16, &gZrFactoryConfigGuid, {0, 0});
  SetVariable(u"IntelTechnologiesOptions"_c16, &gZrSetupVariableGuid,
              std::vector<UINT8>(sizeof(ZR_INTEL_TECHNOLOGIES_OPTIONS), 1));
  // Each variable's copy lives only through ReadyToLock; a missing one hides what it rules.
  const Zr::Host::AllocationFlow Flow = {"load and ready to lock",
                                         [] {
                                           EXPECT_EQ(ThunderboltSettingsEntry(gImageHandle, gST), EFI_SUCCESS);
                                           return ReadyToLock();
                                         },
                                         [](EFI_STATUS Status, BOOLEAN Refused) {
                                           EXPECT_EQ(Status, EFI_SUCCESS);
                                           if (!Refused) {
                                             EXPECT_NE(Installed(&gZrThunderboltSettingHandlerProtocolGuid), nullptr);
                                           }
                                         }};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 3u);
}

}  // namespace
