/** @file
  Only present descriptors reach the registry; a failure is reported after
  the rest were tried; record operations go to the registry's slots.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/SettingProviderLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

std::vector<std::pair<UINT64, UINTN>> gRegistered;  // first SettingId, Count
UINT64 gFailId = 0;

EFI_STATUS EFIAPI FakeRegisterEnum(ZR_SETTING_DESCRIPTOR *Descriptors, ZR_SETTING_VALUE_LIST *Lists, UINTN Count)
{
  EXPECT_NE(Lists, nullptr);
  gRegistered.push_back({Descriptors[0].SettingId, Count});
  return (Descriptors[0].SettingId == gFailId) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

ZR_SETTING_REGISTRY_PROTOCOL gRegistry = {FakeRegisterEnum, nullptr, nullptr};

class SettingRegistrationTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    gRegistered.clear();
    gFailId = 0;
    for (UINTN Index = 0; Index < 4; Index++) {
      Descriptors[Index] = {};
      Descriptors[Index].SettingId = 24000 + Index;
      Descriptors[Index].Present = 1;
    }
  }
  ZR_SETTING_DESCRIPTOR Descriptors[4];
  ZR_SETTING_VALUE_LIST Lists[4] = {};
};

TEST_F(SettingRegistrationTest, HiddenDescriptorsAreNeverPassed)
{
  HideSetting(&Descriptors[1], TRUE, TRUE);
  HideSetting(&Descriptors[2], FALSE, TRUE);
  EXPECT_EQ(Descriptors[2].Present, 1);
  EXPECT_EQ(Descriptors[2].ReadOnly, 1);

  EXPECT_EQ(RegisterPresentSettings(&gRegistry, Descriptors, Lists, 4, FALSE), EFI_SUCCESS);
  EXPECT_EQ(gRegistered, (std::vector<std::pair<UINT64, UINTN>>{{24000, 1}, {24002, 1}, {24003, 1}}));

  gRegistered.clear();
  EXPECT_EQ(RegisterPresentSettings(&gRegistry, Descriptors, Lists, 4, TRUE), EFI_SUCCESS);
  EXPECT_EQ(gRegistered.size(), 3u) << "an array call with a hidden member falls back to one call each";
}

TEST_F(SettingRegistrationTest, WholeArrayInOneCall)
{
  EXPECT_EQ(RegisterPresentSettings(&gRegistry, Descriptors, Lists, 2, TRUE), EFI_SUCCESS);
  EXPECT_EQ(gRegistered, (std::vector<std::pair<UINT64, UINTN>>{{24000, 2}}));
}

TEST_F(SettingRegistrationTest, AFailureIsReportedAfterTheOthersWereTried)
{
  gFailId = 24001;
  EXPECT_EQ(RegisterPresentSettings(&gRegistry, Descriptors, Lists, 4, FALSE), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gRegistered.size(), 4u);
  EXPECT_EQ(RegisterPresentSettings(nullptr, Descriptors, Lists, 4, FALSE), EFI_NOT_FOUND);
}

UINTN gOpCalls[5];
ZR_VARIABLE_RECORD *gOpRecord;
EFI_STATUS EFIAPI Op0(UINT16 *, ZR_VARIABLE_RECORD *R, UINTN Count, ZR_VARIABLE_REGISTRY_PROTOCOL *)
{
  EXPECT_EQ(Count, 1u);
  gOpRecord = R;
  gOpCalls[0]++;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI Op4(UINT16 *, ZR_VARIABLE_RECORD *, UINTN, ZR_VARIABLE_REGISTRY_PROTOCOL *)
{
  gOpCalls[4]++;
  return EFI_ABORTED;
}

TEST_F(SettingRegistrationTest, RecordOperationsForwardToTheRegistry)
{
  ZR_VARIABLE_REGISTRY_PROTOCOL Registry = {nullptr, Op0, Op4, nullptr, nullptr};
  ZR_VARIABLE_RECORD Record = {};
  UINT16 Arg = 0;
  EXPECT_EQ(RunVariableRecordOp(&Registry, &Record, 0, &Arg), EFI_SUCCESS);
  EXPECT_EQ(gOpRecord, &Record);
  EXPECT_EQ(RunVariableRecordOp(&Registry, &Record, 4, &Arg), EFI_ABORTED);
  EXPECT_EQ(RunVariableRecordOp(&Registry, &Record, 3, &Arg), EFI_UNSUPPORTED);
  EXPECT_EQ(RunVariableRecordOp(nullptr, &Record, 0, &Arg), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gOpCalls[0], 1u);
  EXPECT_EQ(gOpCalls[4], 1u);
}

EFI_STATUS gRegisterStatus = EFI_SUCCESS;
std::vector<ZR_VARIABLE_RECORD *> gRecords;
EFI_STATUS EFIAPI FakeRegisterVariables(ZR_VARIABLE_RECORD *Records, UINTN Count)
{
  EXPECT_EQ(Count, 1u);
  gRecords.push_back(Records);
  return gRegisterStatus;
}

struct Installed {
  EFI_GUID *Guid;
  VOID *Interface;
};
std::vector<Installed> gInstalled;
EFI_STATUS gInstallStatus = EFI_SUCCESS;
EFI_STATUS EFIAPI FakeInstall(EFI_HANDLE *Handle, EFI_GUID *Guid, EFI_INTERFACE_TYPE, VOID *Interface)
{
  EXPECT_EQ(*Handle, nullptr) << "every table goes on a new handle";
  if (!EFI_ERROR(gInstallStatus)) {
    gInstalled.push_back({Guid, Interface});
  }
  return gInstallStatus;
}

EFI_STATUS EFIAPI Slot0(UINT16 *)
{
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI Slot3(UINT16 *)
{
  return EFI_UNSUPPORTED;
}

TEST_F(SettingRegistrationTest, ARecordIsRegisteredAloneAndGetsItsOwnOpsTable)
{
  ZR_VARIABLE_REGISTRY_PROTOCOL Registry = {FakeRegisterVariables, nullptr, nullptr, nullptr, nullptr};
  ZR_VARIABLE_RECORD Record = {};
  const ZR_VARIABLE_RECORD_OPS_PROTOCOL Slots = {{Slot0, Slot0, Slot0, Slot3, Slot0}};
  ASSERT_EQ(RegisterVariableRecord(&Registry, &Record, &Slots, FakeInstall), EFI_SUCCESS);
  ASSERT_EQ(gRecords.size(), 1u);
  EXPECT_EQ(gRecords[0], &Record);
  ASSERT_EQ(gInstalled.size(), 1u);
  EXPECT_TRUE(CompareGuid(gInstalled[0].Guid, &gZrVariableRecordOpsProtocolGuid));
  auto *Table = static_cast<ZR_VARIABLE_RECORD_OPS_PROTOCOL *>(gInstalled[0].Interface);
  EXPECT_NE(Table, &Slots) << "a pool copy, not the caller's table";
  EXPECT_EQ(Table->Slot[3], Slot3);
  FreePool(Table);
  gInstalled.clear();

  // A registry that refuses the record gets no table; neither does a missing one.
  gRegisterStatus = EFI_OUT_OF_RESOURCES;
  EXPECT_EQ(RegisterVariableRecord(&Registry, &Record, &Slots, FakeInstall), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(RegisterVariableRecord(nullptr, &Record, &Slots, FakeInstall), EFI_NOT_FOUND);
  EXPECT_TRUE(gInstalled.empty());

  // A failed install frees the table (the leak check would find it).
  gRegisterStatus = EFI_SUCCESS;
  gInstallStatus = EFI_OUT_OF_RESOURCES;
  EXPECT_EQ(RegisterVariableRecord(&Registry, &Record, &Slots, FakeInstall), EFI_OUT_OF_RESOURCES);
}

}  // namespace

namespace {

class VariableReadTest : public Zr::Host::FirmwareTest {};

TEST_F(VariableReadTest, ShortOrMissingVariablesCountAsUnreadable)
{
  UINT8 Short[3] = {1, 2, 3};
  ASSERT_EQ(gRT->SetVariable(MutableText(u"Thunderbolt"_c16), &gZrSetupVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                             sizeof(Short), Short),
            EFI_SUCCESS);
  VOID *Data = nullptr;
  UINTN Size = 0;
  EXPECT_EQ(ReadVariableAlloc(gRT->GetVariable, u"Thunderbolt"_c16, &gZrSetupVariableGuid, 64, &Data, &Size),
            EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(ReadVariableAlloc(gRT->GetVariable, u"Absent"_c16, &gZrSetupVariableGuid, 1, &Data, &Size), EFI_NOT_FOUND);
  EXPECT_EQ(Data, nullptr);

  ASSERT_EQ(ReadVariableAlloc(gRT->GetVariable, u"Thunderbolt"_c16, &gZrSetupVariableGuid, 3, &Data, &Size),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(0, memcmp(Data, Short, 3));
  FreePool(Data);
}

TEST_F(VariableReadTest, NoMemoryLeavesNothing)
{
  UINT8 Value[2] = {1, 1};
  ASSERT_EQ(
    gRT->SetVariable(MutableText(u"WakeOnUSB"_c16), &gZrSetupVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, Value),
    EFI_SUCCESS);
  SweepAllocationFailures([&] {
    VOID *Data = nullptr;
    if (ReadVariableAlloc(gRT->GetVariable, u"WakeOnUSB"_c16, &gZrSetupVariableGuid, 2, &Data, nullptr) ==
        EFI_SUCCESS) {
      FreePool(Data);
    } else {
      EXPECT_EQ(Data, nullptr);
    }
  });
}

}  // namespace
