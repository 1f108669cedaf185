/** @file
  The "Wake on USB" driver's load and ReadyToLock with each allocation refused in turn.
**/

#include "SmmModuleTest.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>

EFI_STATUS EFIAPI WakeOnUsbEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
}

namespace {

class WakeOnUsbSmmTest : public Zr::Host::SmmModuleTest {};

TEST_F(WakeOnUsbSmmTest, EveryAllocationOfLoadAndReadyToLockRefusedInTurn)
{
  SetVariable(u"WakeOnUSB"_c16, &gZrSetupVariableGuid, {1, 1});
  // The record's operation table lives as long as SMM; without it, or without the
  // variable's copy, the setting is simply not offered.
  EXPECT_EQ(SweepAllocationFailuresApart(LoadAndReadyToLock(WakeOnUsbEntry, &gZrWakeOnUsbSettingHandlerProtocolGuid,
                                                            {&gZrVariableRecordOpsProtocolGuid})),
            2u);
}

}  // namespace
