/** @file
  The ME driver's update callbacks against the ME model: an update that
  the ME ends with a status other than 0 is a failure; the ISH update is
  refused without the crypto service; the calibration callback takes only
  its own device's images.
**/

#include "MeMachine.h"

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
  EXPECT_EQ(Board().Me.SessionTotal, 0u);  // nothing was sent to the ME's update client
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

}  // namespace
