/** @file
  The ME driver's update callbacks against the ME model: an update that
  the ME ends with a status other than 0 is a failure; the BIOS rollback
  rule holds from the first update of a boot; the ISH update is refused
  without the crypto service; the calibration callback takes only its own
  device's images, titles each update from the package's own text, and
  registers with the version its record holds.
**/

#include "MeMachine.h"

#include <tuple>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Protocol/PlatformBds.h>
}

extern "C" {
unsigned char EngineReflashStrings[] = {4, 0, 0, 0};
}
EFI_DXE_SERVICES *gDS = nullptr;

namespace {

using namespace MeMachine;
using UpdateFlowTest = MeMachineTest;

/// An update image of Guid: header (HeaderSize 32), then Payload.
Bytes Image(const EFI_GUID &Guid, const Bytes &Payload)
{
  Bytes B(32, 0);
  std::memcpy(B.data(), &Guid, sizeof Guid);
  MeTestImage::Put32(B, 16, 32);
  MeTestImage::Put32(B, 24, static_cast<uint32_t>(32 + Payload.size()));
  B.insert(B.end(), Payload.begin(), Payload.end());
  return B;
}

TEST_F(UpdateFlowTest, AnUpdateThatTheMeEndsWithAnErrorIsAFailure)
{
  NewMachine();
  Board().Me.FaultEndStatus = 0x88;
  EngineReflash::CaptureMeStatus();
  Bytes Update = ManagerImage(kNew);
  EXPECT_EQ(EngineReflash::MeUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Update.data())),
            EFI_DEVICE_ERROR);
  EXPECT_EQ(mState, EngineReflash::kStateUpdateFailed);  // the next boot restores
  EXPECT_EQ(Board().Me.FullUpdates, 0u);
  EXPECT_EQ(Board().Me.Ftpr[3], kRunning.Build);
  ASSERT_FALSE(mReports.empty());
  EXPECT_EQ(mReports.back().Status, ZR_LAST_ATTEMPT_UNSUCCESSFUL);
  EXPECT_EQ(mReports.back().Current, 0x10191400u);  // the running 16.1.25.2000

  // The same update that the ME ends well takes.
  Board().Me.FaultEndStatus = 0;
  EXPECT_EQ(EngineReflash::MeUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Update.data())), EFI_SUCCESS);
  EXPECT_EQ(mState, EngineReflash::kStateUpdateFinished);
  EXPECT_EQ(Board().Me.Ftpr[3], kNew.Build);
  EXPECT_EQ(mReports.back().Status, ZR_LAST_ATTEMPT_SUCCESS);
}

TEST_F(UpdateFlowTest, TheRollbackRuleHoldsForTheFirstUpdateOfABoot)
{
  // A rollback policy is set and the system firmware's record says 3.1.
  const UINT8 Ostrel[6] = {};
  const UINT8 Rollback[1] = {1};
  mSystemVersionStatus = EFI_SUCCESS;
  mSystemVersionA = 0x03010000;
  mSystemCurrent = 0x03020000;
  struct Case {
    UINT16 Lowest[3];  // BiosFeatureMajorMinorVersion
    BOOLEAN Updates;
  };
  // Each field on its own: 3.1 is refused under 2.5 (minor 1 < 5).
  const Case Cases[] = {{{2, 5, 0}, FALSE}, {{2, 1, 0}, TRUE}};
  for (const Case &C : Cases) {
    NewMachine();
    mReports.clear();
    for (const auto &[Name, Data, Size] :
         {std::tuple{u"ZR_OstrelSetup", Ostrel, sizeof Ostrel}, std::tuple{u"BiosRollback", Rollback, sizeof Rollback},
          std::tuple{u"BiosFeatureMajorMinorVersion", reinterpret_cast<const UINT8 *>(C.Lowest), sizeof C.Lowest}}) {
      Fw().PutVariable(Name, gZrSetupVariableGuid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Data,
                       Size);
    }
    EngineReflash::CaptureMeStatus();
    Bytes Update = ManagerImage(kNew);
    // The first callback of the boot: no update has prepared its context yet.
    EXPECT_EQ(EngineReflash::MeUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Update.data())), EFI_SUCCESS);
    EXPECT_EQ(Board().Me.Ftpr[3], C.Updates ? kNew.Build : kRunning.Build) << C.Lowest[1];
    EXPECT_EQ(mReports.empty(), !C.Updates) << C.Lowest[1];
  }
}

TEST_F(UpdateFlowTest, WithoutTheCryptoServiceTheSensorHubUpdateIsRefused)
{
  NewMachine();
  EngineReflash::CaptureMeStatus();
  Bytes Payload(1024, 0x5A);
  Bytes Partition = MeTestImage::CodePartition("ISHC", {5, 4, 9, 40});
  Payload.insert(Payload.end(), Partition.begin(), Partition.end());
  Bytes Ish = Image(EngineReflash::kIshImageGuid, Payload);
  EXPECT_EQ(EngineReflash::IshUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Ish.data())),
            EFI_SECURITY_VIOLATION);
  EXPECT_EQ(Board().Me.PartialUpdates, 0u);
  EXPECT_EQ(Board().Me.TransferTotal, 0u);  // nothing was sent to the ME's update client
}

/// What the boot manager is told about a running firmware update.
std::vector<BOOLEAN> gUpdateActive;
VOID EFIAPI RecordUpdateActive(BOOLEAN Active)
{
  gUpdateActive.push_back(Active);
}

TEST_F(UpdateFlowTest, AnIshPayloadOfExactly1024BytesIsNotFound)
{
  NewMachine();
  EngineReflash::CaptureMeStatus();
  ZR_PLATFORM_BDS_PROTOCOL Bds = {};
  Bds.SetFirmwareUpdateActive = RecordUpdateActive;
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&Handle, &gZrPlatformBdsProtocolGuid, EFI_NATIVE_INTERFACE, &Bds),
            EFI_SUCCESS);
  Bytes Ish = Image(EngineReflash::kIshImageGuid, Bytes(1024, 0x5A));
  EXPECT_EQ(EngineReflash::IshUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Ish.data())), EFI_NOT_FOUND);
  EXPECT_EQ(Board().Me.TransferTotal, 0u);
  // From the size check on, every way out tells the boot manager the update is over.
  EXPECT_EQ(gUpdateActive, std::vector<BOOLEAN>{FALSE});
  gBS->UninstallProtocolInterface(Handle, &gZrPlatformBdsProtocolGuid, &Bds);
}

TEST_F(UpdateFlowTest, TheCalibrationCallbackTakesOnlyItsOwnImages)
{
  NewMachine();
  Bytes Other = ManagerImage(kNew);
  EXPECT_EQ(EngineReflash::UpdateSensorCalibration(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Other.data())),
            EFI_UNSUPPORTED);
  EXPECT_EQ(EngineReflash::UpdateSensorCalibration(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Board().Me.PdtWrites, 0u);
}

TEST_F(UpdateFlowTest, TheCalibrationDataRegistersWithTheVersionOfItsRecord)
{
  NewMachine();
  // The device's record is longer than the fields read from it.
  Bytes Record(40, 0);
  MeTestImage::Put32(Record, 8, 0x20010009);
  Fw().PutVariable(u"PDT", gZrDeviceFirmwareRecordGuid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                   Record.data(), Record.size());
  EngineReflash::RegisterPdtDevice();
  ASSERT_EQ(mRegistered.size(), 1u);
  EXPECT_EQ(mRegistered[0].first, "PDT");
  EXPECT_EQ(mRegistered[0].second, 0x20010009u);
}

TEST_F(UpdateFlowTest, EachCalibrationTitleStartsFromThePackagesText)
{
  NewMachine();
  ZR_HOST_PCD(PcdPlatformId) = 0x7E1A00B5;  // a board with a strap
  Board().Me.SensorHubVersion = 0x03;
  UINT8 Strap = EngineReflash::ReadBoardStrap();
  ASSERT_NE(Strap, 0xFF);
  std::vector<std::u16string> English(22, u""), German(22, u"");
  English[20] = u"Sensor Calibration Data";
  German[20] = u"Sensorkalibrierungsdaten";
  EFI_HII_HANDLE Strings = Fw().Hii().AddStrings(gZrMeUpdateStringsGuid, {{"en-US", English}, {"de-DE", German}});

  // Two entries for this board: the second title must not grow out of the first.
  Bytes Bundle(288, 0);
  std::memcpy(Bundle.data(), &EngineReflash::kPdtImageGuid, sizeof(EFI_GUID));
  MeTestImage::Put32(Bundle, 16, 32);
  MeTestImage::Put32(Bundle, 28, 0x20010010);
  for (UINT8 Version : {0x1A, 0x1B}) {
    Bytes Entry(32 + 12, 0);
    MeTestImage::Put32(Entry, 16, 32);
    MeTestImage::Put32(Entry, 24, static_cast<uint32_t>(Entry.size()));
    MeTestImage::Put32(Entry, 28, Strap);
    Entry[32 + 1] = Version;
    Bundle.insert(Bundle.end(), Entry.begin(), Entry.end());
  }
  MeTestImage::Put32(Bundle, 24, static_cast<uint32_t>(Bundle.size()));
  EXPECT_EQ(EngineReflash::UpdateSensorCalibration(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Bundle.data())),
            EFI_SUCCESS);
  EXPECT_EQ(Board().Me.PdtWrites, 2u);
  EXPECT_EQ(Fw().Hii().String(Strings, 21, "en-US"), u"Sensor Calibration Data 03 to  01B");
  EXPECT_EQ(Fw().Hii().String(Strings, 21, "de-DE"), u"Sensorkalibrierungsdaten 03 to  01B");
}

TEST_F(UpdateFlowTest, EveryAllocationOfAnUpdateAndABootCheckRefusedInTurn)
{
  NewMachine();
  EngineReflash::CaptureMeStatus();
  Bytes Update = ManagerImage(kNew);
  const Zr::Host::AllocationFlow Flows[] = {
    {"update",
     [&] { return EngineReflash::MeUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Update.data())); },
     // Success only for an ME that runs the new image, and it is reported as such.
     [this](EFI_STATUS Status, BOOLEAN Refused) {
       EXPECT_TRUE(Refused || (Status == EFI_SUCCESS)) << Status;
       if (Status == EFI_SUCCESS) {
         EXPECT_EQ(Board().Me.Ftpr[3], kNew.Build);
         ASSERT_FALSE(mReports.empty());
         EXPECT_EQ(mReports.back().Status, ZR_LAST_ATTEMPT_SUCCESS);
       } else if (!mReports.empty()) {
         EXPECT_NE(mReports.back().Status, ZR_LAST_ATTEMPT_SUCCESS);
       }
     }},
    {"boot check of a calm ME",
     [] {
       EngineReflash::MeRecoveryCheck();
       return EFI_SUCCESS;
     },
     [this](EFI_STATUS, BOOLEAN) {
       EXPECT_EQ(Board().Me.FullUpdates, 0u) << "nothing to restore";
       EXPECT_EQ(Board().Me.Ftpr[3], kRunning.Build);
     }},
  };
  EXPECT_GT(SweepAllocationFailuresApart(Flows[0]), 0u);
  SweepAllocationFailuresApart(Flows[1]);
}

}  // namespace
