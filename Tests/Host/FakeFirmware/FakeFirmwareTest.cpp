/** @file
  What host tests rely on in the fake firmware: UEFI's event and TPL rules
  on virtual time, variable attributes, strict package lists, SMM buffers
  inside the region, resets, and PCDs that tests can set.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <gtest/gtest-spi.h>

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiHiiServicesLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

class FakeFirmwareTest : public FirmwareTest {};

UINTN gFired = 0;
EFI_TPL gFiredAt = 0;

VOID EFIAPI CountFire(EFI_EVENT, VOID *)
{
  gFired++;
  gFiredAt = Zr::Host::Fw().Tpl();
}

TEST_F(FakeFirmwareTest, TimersFireOnVirtualTimeAsTheTplAllows)
{
  EFI_EVENT Timer = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountFire, nullptr, &Timer), EFI_SUCCESS);
  ASSERT_EQ(gBS->SetTimer(Timer, TimerPeriodic, 10 * 1000 * 10), EFI_SUCCESS);  // 10 ms

  EFI_TPL Old = gBS->RaiseTPL(TPL_NOTIFY);
  gBS->Stall(25 * 1000);
  EXPECT_EQ(gFired, 0u) << "held back above TPL_CALLBACK";
  gBS->RestoreTPL(Old);
  EXPECT_EQ(gFired, 1u) << "one notification for the signals queued while raised";
  EXPECT_EQ(gFiredAt, static_cast<EFI_TPL>(TPL_CALLBACK));

  MicroSecondDelay(20 * 1000);
  EXPECT_EQ(gFired, 3u);
  EXPECT_EQ(Fw().NowNs(), 45ull * 1000 * 1000);
  gBS->CloseEvent(Timer);
}

TEST_F(FakeFirmwareTest, WaitForEventRunsTimeToTheTimer)
{
  EFI_EVENT Timer = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &Timer), EFI_SUCCESS);
  gBS->SetTimer(Timer, TimerRelative, 2 * 1000 * 1000 * 10);  // 2 s
  EFI_EVENT Events[] = {gST->ConIn->WaitForKey, Timer};
  UINTN Index = 9;
  EXPECT_EQ(gBS->WaitForEvent(2, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
  EXPECT_EQ(Fw().NowNs(), 2ull * 1000 * 1000 * 1000);

  Fw().QueueKey(u'y');
  EXPECT_EQ(gBS->WaitForEvent(2, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u) << "a waiting key";
  gBS->CloseEvent(Timer);
}

TEST_F(FakeFirmwareTest, WaitingForWhatNeverComesIsAHang)
{
  EFI_EVENT Events[] = {gST->ConIn->WaitForKey};
  UINTN Index = 0;
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(gBS->WaitForEvent(1, Events, &Index), Zr::Host::Hang), "for ever");
}

TEST_F(FakeFirmwareTest, TplMisuseFailsTheTest)
{
  EXPECT_NONFATAL_FAILURE(
    {
      EFI_TPL Old = gBS->RaiseTPL(TPL_NOTIFY);
      gBS->RaiseTPL(TPL_CALLBACK);
      gBS->RestoreTPL(Old);
    },
    "below the current TPL");
}

TEST_F(FakeFirmwareTest, EventGroupsAndRegistrationsFollowUefi)
{
  EFI_GUID Group = {0x2A4B1C3D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  EFI_EVENT First = nullptr;
  EFI_EVENT Second = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountFire, nullptr, &Group, &First);
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, CountFire, nullptr, &Group, &Second);
  gBS->SignalEvent(First);
  EXPECT_EQ(gFired, 2u) << "every member of the group";
  EXPECT_EQ(gFiredAt, static_cast<EFI_TPL>(TPL_CALLBACK)) << "the higher TPL ran first";
  gBS->CloseEvent(First);
  gBS->CloseEvent(Second);
  EXPECT_EQ(gBS->SignalEvent(First), EFI_INVALID_PARAMETER) << "a closed event is gone";
}

TEST_F(FakeFirmwareTest, VariablesKeepTheirAttributes)
{
  const UINT32 Nv = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  UINT8 Data[3] = {1, 2, 3};
  CHAR16 *Name = MutableText(u"Thing"_c16);
  EXPECT_EQ(gRT->SetVariable(Name, &gZrSetupVariableGuid, Nv, 3, Data), EFI_SUCCESS);
  EXPECT_EQ(gRT->SetVariable(Name, &gZrSetupVariableGuid, Nv | EFI_VARIABLE_RUNTIME_ACCESS, 3, Data),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(gRT->SetVariable(Name, &gZrSetupVariableGuid, EFI_VARIABLE_RUNTIME_ACCESS, 3, Data), EFI_INVALID_PARAMETER);

  UINTN Size = 1;
  UINT32 Attributes = 0;
  EXPECT_EQ(gRT->GetVariable(Name, &gZrSetupVariableGuid, &Attributes, &Size, Data), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(Attributes, Nv);

  Fw().Fail({"SetVariable", EFI_WRITE_PROTECTED, 0, Zr::Host::kForever, "Thing"});
  EXPECT_EQ(gRT->SetVariable(Name, &gZrSetupVariableGuid, Nv, 0, nullptr), EFI_WRITE_PROTECTED);
  Fw().ClearFailures();
  EXPECT_EQ(gRT->SetVariable(Name, &gZrSetupVariableGuid, Nv, 0, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(Fw().Variable(u"Thing", gZrSetupVariableGuid).has_value());
}

TEST_F(FakeFirmwareTest, PackageListsThatDoNotAddUpAreRefused)
{
  // A list header, one string package whose length runs past the list, and the end package.
  std::vector<UINT8> List(20 + 4);
  memcpy(List.data(), &gZrButtonLabelPackageGuid, 16);
  UINT32 Length = 24;
  memcpy(&List[16], &Length, 4);
  UINT32 Package = 64 | (static_cast<UINT32>(EFI_HII_PACKAGE_STRINGS) << 24);
  memcpy(&List[20], &Package, 4);
  EFI_HII_HANDLE Handle = nullptr;
  EXPECT_EQ(gHiiDatabase->NewPackageList(gHiiDatabase, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.data()),
                                         nullptr, &Handle),
            EFI_INVALID_PARAMETER);
  EXPECT_THAT(Fw().Hii().LastRejection(), ::testing::HasSubstr("runs past PackageLength"));
}

TEST_F(FakeFirmwareTest, SmmMessagesMustLieInTheRegion)
{
  Fw().Smm().Install();
  Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}});
  EFI_SMM_COMMUNICATION_PROTOCOL *Smm = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&gEfiSmmCommunicationProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Smm)),
            EFI_SUCCESS);
  EFI_SMM_COMMUNICATE_HEADER Message = {gZrRecoverySmmRequestGuid, 0, {0}};
  UINTN Size = sizeof(Message);
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Smm->Communicate(Smm, &Message, &Size), EFI_ACCESS_DENIED),
                          "outside the communication region");
}

TEST_F(FakeFirmwareTest, ResetSystemThrows)
{
  try {
    gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
    FAIL() << "ResetSystem returned";
  } catch (const Zr::Host::ResetRequested &Reset) {
    EXPECT_EQ(Reset.Type, EfiResetWarm);
  }
}

TEST_F(FakeFirmwareTest, LeaksAndDoubleFreesAreFound)
{
  VOID *Kept = AllocatePool(10);
  EXPECT_THAT(Fw().DescribeLeaks(), ::testing::HasSubstr("10 bytes"));
  FreePool(Kept);
  EXPECT_TRUE(Fw().DescribeLeaks().empty());
  EXPECT_NONFATAL_FAILURE(gBS->FreePool(Kept), "which is not pool");
}

VOID *gKeptBlock = nullptr;

/// Two allocations, the first kept in gKeptBlock when Keep, else freed, unless
/// Leak; Lie reports success when the second is refused; Crash uses it anyway.
EFI_STATUS TwoBlocks(BOOLEAN Keep, BOOLEAN Leak, BOOLEAN Lie, BOOLEAN Crash)
{
  VOID *First = AllocatePool(8);
  if (First == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT8 *Second = static_cast<UINT8 *>(AllocatePool(8));
  if (Second == nullptr) {
    if (Crash) {
      __builtin_trap();
    }
    if (!Leak) {
      FreePool(First);
    }
    return Lie ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  FreePool(Second);
  if (Keep) {
    gKeptBlock = First;
  } else {
    FreePool(First);
  }
  return EFI_SUCCESS;
}

TEST_F(FakeFirmwareTest, SweepsInChildrenFindLeaksLiesAndCrashes)
{
  struct Case {
    const char *Name;
    BOOLEAN Keep, Leak, Lie, Crash;
    const char *Failure;  ///< nullptr: the sweep passes
  } Cases[] = {
    {"sound", FALSE, FALSE, FALSE, FALSE, nullptr},
    {"kept block", TRUE, FALSE, FALSE, FALSE, nullptr},
    {"leak", FALSE, TRUE, FALSE, FALSE, "with allocation 2 of 2 refused failed"},
    {"lie", FALSE, FALSE, TRUE, FALSE, "with allocation 2 of 2 refused failed"},
    {"crash", FALSE, FALSE, FALSE, TRUE, "with allocation 2 of 2 refused crashed"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const Zr::Host::AllocationFlow Flow = {C.Name, [&C] { return TwoBlocks(C.Keep, C.Leak, C.Lie, C.Crash); }, nullptr,
                                           [] { return std::vector<const void *>{gKeptBlock}; }};
    ::testing::TestPartResultArray Failures;
    UINT64 Count = 0;
    {
      ::testing::ScopedFakeTestPartResultReporter Reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Failures);
      Count = SweepAllocationFailuresApart(Flow);
    }
    EXPECT_EQ(Count, 2u);
    if (C.Failure == nullptr) {
      EXPECT_EQ(Failures.size(), 0);
    } else {
      ASSERT_EQ(Failures.size(), 1);
      EXPECT_THAT(Failures.GetTestPartResult(0).message(), ::testing::HasSubstr(C.Failure));
    }
  }
  EXPECT_EQ(gKeptBlock, nullptr) << "each run was a child's";
}

TEST_F(FakeFirmwareTest, PcdsAreVariablesWithTheirDefaults)
{
  EXPECT_EQ(PcdGet8(PcdThunderboltId), 0xFF);
  ZR_HOST_PCD(PcdPlatformId) = 0x7E1A00B6;
  EXPECT_EQ(PcdGet32(PcdPlatformId), 0x7E1A00B6u);
  EXPECT_EQ(PcdSetBoolS(PcdSetupChangedAtBoot, TRUE), RETURN_SUCCESS);
  EXPECT_TRUE(PcdGetExBool(&gZrBoardPcdTokenSpaceGuid, PcdSetupChangedAtBoot));
  EXPECT_EQ(Zr::Host::GuidText(*static_cast<EFI_GUID *>(PcdGetPtr(PcdSmmCallHandlerGuid))),
            "67511BA8-5A25-4BBA-AC59-F00FEB85DFFA");
}

}  // namespace
