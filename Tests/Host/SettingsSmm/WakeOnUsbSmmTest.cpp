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
  const Zr::Host::AllocationFlow Flow = {
    "load and ready to lock",
    [] {
      EXPECT_EQ(WakeOnUsbEntry(gImageHandle, gST), EFI_SUCCESS);
      return ReadyToLock();
    },
    [](EFI_STATUS Status, BOOLEAN Refused) {
      if (!Refused) {
        EXPECT_EQ(Status, EFI_SUCCESS);
        EXPECT_NE(Installed(&gZrWakeOnUsbSettingHandlerProtocolGuid), nullptr);
      }
    },
    [] { return std::vector<const void *>{Installed(&gZrVariableRecordOpsProtocolGuid)}; }};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 2u);
}

}  // namespace
