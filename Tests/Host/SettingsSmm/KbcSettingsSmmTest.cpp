/** @file
  The keyboard-controller driver's load and S3 entry with each allocation refused in turn.
**/

#include "SmmModuleTest.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Protocol/SmmSxDispatch2.h>

// Loads the keyboard-controller driver and runs its S3 entry handler while pool allocations are
// refused. The sleep dispatch protocol here takes the driver's registrations and keeps the S3
// entry handler in gS3Entry. The test installs that protocol and stores the variables first, then
// hands one flow, entry point followed by handler, to the allocation sweep.
EFI_STATUS EFIAPI KbcSettingsEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
}

namespace {

EFI_SMM_HANDLER_ENTRY_POINT2 gS3Entry = nullptr;

EFI_STATUS EFIAPI RegisterSx(CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *, EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                             CONST EFI_SMM_SX_REGISTER_CONTEXT *Context, EFI_HANDLE *Handle)
{
  // A registration for another sleep type or phase also succeeds and gets a handle, but its
  // function is not kept.
  if ((Context->Type == SxS3) && (Context->Phase == SxEntry)) {
    gS3Entry = Function;
  }
  *Handle = reinterpret_cast<EFI_HANDLE>(Function);
  return EFI_SUCCESS;
}

EFI_SMM_SX_DISPATCH2_PROTOCOL gSx = {RegisterSx, nullptr};

class KbcSettingsSmmTest : public Zr::Host::SmmModuleTest {};

TEST_F(KbcSettingsSmmTest, EveryAllocationOfLoadAndS3EntryRefusedInTurn)
{
  EFI_HANDLE Handle = nullptr;
  // The base fixture does not install this protocol, so it must be in place before the entry point
  // runs.
  ASSERT_EQ(gBS->InstallProtocolInterface(&Handle, &gEfiSmmSxDispatch2ProtocolGuid, EFI_NATIVE_INTERFACE, &gSx),
            EFI_SUCCESS);
  struct Variable {
    const CHAR16 *Name;
    UINTN Size;
  } const Variables[] = {{u"PlatformSupport"_c16, 7},
                         {u"WirelessDevs"_c16, 11},
                         {u"DeepS3"_c16, 1},
                         {u"WirelessDev_ID"_c16, 38},
                         {u"MiscConDevOptionsImplemented"_c16, 1},
                         {u"MiscBuiltinConDevOptions"_c16, 4},
                         {u"MiscConDevSysInfoOptions"_c16, 1}};
  for (const Variable &V : Variables) {
    SetVariable(V.Name, &gZrSetupVariableGuid, std::vector<UINT8>(V.Size, 1));
  }
  // The sleep entry's copies live only through it; one it cannot have counts as unreadable,
  // and the machine still goes to sleep.
  const Zr::Host::AllocationFlow Flow = {"load and S3 entry",
                                         [] {
                                           EXPECT_EQ(KbcSettingsEntry(gImageHandle, gST), EFI_SUCCESS);
                                           // If no S3 handler was registered, the flow yields
                                           // EFI_NOT_FOUND, which the check below rejects. That
                                           // check ignores the refusal flag, so success is
                                           // required with and without a refusal.
                                           return (gS3Entry == nullptr) ? EFI_NOT_FOUND
                                                                        : gS3Entry(nullptr, nullptr, nullptr, nullptr);
                                         },
                                         [](EFI_STATUS Status, BOOLEAN) { EXPECT_EQ(Status, EFI_SUCCESS); }};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 7u);
}

}  // namespace
