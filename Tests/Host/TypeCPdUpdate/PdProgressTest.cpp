/** @file
  Following a PD controller's flash progress through the "CFWI" requests:
  it ends at 100, at a failed poll, or with EFI_TIMEOUT once the controller
  stops advancing.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "TypeCPdUpdate.h"

extern "C" {
#include <Guid/PdFlashRequest.h>
#include <Protocol/PdFirmwareUpdate.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

class PdProgressTest : public FirmwareTest {
protected:
  static EFI_STATUS EFIAPI Controllers(UINTN *Count, ZR_PD_CONTROLLER_RECORD **Records)
  {
    *Count = 1;
    *Records = &Current->mRecord;
    return EFI_SUCCESS;
  }

  VOID SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    mRecord.I2cAddress = 0x80;
    mInventory.GetControllers = Controllers;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(
      gBS->InstallProtocolInterface(&Handle, &gZrPdControllerInventoryProtocolGuid, EFI_NATIVE_INTERFACE, &mInventory),
      EFI_SUCCESS);
    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}, {EfiConventionalMemory, 1}});
    Fw().Smm().Handle(gZrPdFlashSmmGuid, [this](VOID *Body, UINTN *) {
      auto *Request =
        reinterpret_cast<ZR_PD_FLASH_REQUEST *>(static_cast<UINT8 *>(Body) - OFFSET_OF(ZR_PD_FLASH_REQUEST, Signature));
      EXPECT_EQ(Request->Signature, ZR_PD_FLASH_SIGNATURE);
      EXPECT_EQ(Request->Command, ZR_PD_FLASH_READ_PROGRESS);
      EXPECT_EQ(Request->Controller.I2cAddress, 0x80);
      UINTN Poll = mPolls++;
      Request->Progress = static_cast<UINT8>(Poll < mScript.size() ? mScript[Poll] : mScript.back());
      Request->Status = (Request->Progress == 0xEE) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
      Request->DetailCode = 9;
      return EFI_SUCCESS;
    });
  }

  static inline PdProgressTest *Current = nullptr;
  ZR_PD_CONTROLLER_RECORD mRecord = {};
  ZR_PD_CONTROLLER_INVENTORY_PROTOCOL mInventory = {};
  std::vector<UINTN> mScript;
  UINTN mPolls = 0;
};

TEST_F(PdProgressTest, EndsAtOneHundred)
{
  mScript = {0, 10, 10, 55, 100};
  UINT8 Reached = 0;
  EXPECT_EQ(TypeCPd::FollowProgress(0, nullptr, nullptr, &Reached), EFI_SUCCESS);
  EXPECT_EQ(Reached, 100);
  EXPECT_EQ(mPolls, 5u);
}

TEST_F(PdProgressTest, AControllerThatStopsAdvancingTimesOut)
{
  mScript = {0, 20, 40};  // then 40 for ever
  UINT64 Start = Fw().NowNs();
  UINT8 Reached = 0;
  EXPECT_EQ(TypeCPd::FollowProgress(0, nullptr, nullptr, &Reached), EFI_TIMEOUT);
  EXPECT_EQ(Reached, 40);
  UINT64 Waited = Fw().NowNs() - Start;
  EXPECT_GE(Waited, TypeCPd::kProgressStallLimitUs * 1000ull);
  EXPECT_LT(Waited, TypeCPd::kProgressStallLimitUs * 1000ull + 1000000000ull);
}

TEST_F(PdProgressTest, SlowButSteadyProgressDoesNotTimeOut)
{
  // One percent every 20 seconds of standing still.
  for (UINTN Percent = 0; Percent <= 100; Percent++) {
    mScript.insert(mScript.end(), 2000, Percent);
  }
  UINT8 Reached = 0;
  EXPECT_EQ(TypeCPd::FollowProgress(0, nullptr, nullptr, &Reached), EFI_SUCCESS);
  EXPECT_EQ(Reached, 100);
}

TEST_F(PdProgressTest, AFailedPollEndsTheWait)
{
  mScript = {10, 0xEE};
  UINT8 Reached = 0;
  EXPECT_EQ(TypeCPd::FollowProgress(0, nullptr, nullptr, &Reached), EFI_DEVICE_ERROR);
  EXPECT_EQ(TypeCPd::gDetailCode, 9u);
}

TEST_F(PdProgressTest, EveryAllocationOfTheProtocolAndItsNamesRefusedInTurn)
{
  // The installed interface lives as long as the driver.
  auto Interface = [] {
    VOID *Found = nullptr;
    gBS->LocateProtocol(&gZrPdFirmwareUpdateProtocolGuid, nullptr, &Found);
    return std::vector<const void *>{Found};
  };
  EXPECT_GT(SweepAllocationFailuresApart(
              {"protocol", [] { return TypeCPd::InstallPdFirmwareUpdateProtocol(); }, nullptr, Interface}),
            0u);

  ASSERT_EQ(TypeCPd::InstallPdFirmwareUpdateProtocol(), EFI_SUCCESS);
  ZR_PD_FIRMWARE_UPDATE_PROTOCOL *Pd = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&gZrPdFirmwareUpdateProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Pd)),
            EFI_SUCCESS);
  const Zr::Host::AllocationFlow Names = {
    "controller names",
    [Pd] {
      UINTN Count = 0;
      CHAR16 **List = nullptr;
      EFI_STATUS Status = Pd->GetControllerNames(&Count, &List);
      if (EFI_ERROR(Status)) {
        return Status;
      }
      // The caller owns the names and the list.
      BOOLEAN Whole = (Count == 1) && (List[0] != nullptr) && (Zr::Host::Text(List[0]) == u"Onboard PD ");
      for (UINTN Index = 0; Index < Count; Index++) {
        if (List[Index] != nullptr) {
          FreePool(List[Index]);
        }
      }
      FreePool(List);
      return Whole ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED;
    },
    [](EFI_STATUS Status, BOOLEAN Refused) {
      EXPECT_NE(Status, EFI_VOLUME_CORRUPTED) << "names reported with one of them missing";
      EXPECT_TRUE(Refused || (Status == EFI_SUCCESS));
    }};
  EXPECT_GT(SweepAllocationFailuresApart(Names), 0u);
  // The interface is the driver's for as long as it lives.
  FreePool(Pd);
}

}  // namespace
