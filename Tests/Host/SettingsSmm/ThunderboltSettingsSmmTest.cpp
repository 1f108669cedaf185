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
  // Each variable's copy lives only through ReadyToLock.
  EXPECT_EQ(SweepAllocationFailuresApart(
              LoadAndReadyToLock(ThunderboltSettingsEntry, &gZrThunderboltSettingHandlerProtocolGuid)),
            3u);
}

}  // namespace
