/** @file
  The update callback of the direct method: every matching entry of a
  bundle is applied in order, an entry that does not fit ends the walk
  unapplied, and an image of the running version is not written.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>

#include "CameraFwUpdate.h"
#include "CameraUsbDevice.h"

extern "C" {
#include <Library/UefiRuntimeServicesTableLib.h>
}

// The string package the build makes from the driver's .uni; HII is not under test.
extern "C" {
UINT8 CameraFwUpdateStrings[] = {0};
}

namespace {

using Zr::Host::FirmwareTest;

struct Report {
  UINT32 Attempt, Status;
};

class CameraUpdateTest : public FirmwareTest {
protected:
  static CameraUpdateTest *Current;
  CameraTest::CameraUsbDevice Camera;
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL Manager = {};
  std::vector<Report> Reports;
  std::vector<UINT8> Percents;
  std::vector<EFI_GUID> Registered;

  static EFI_STATUS EFIAPI RegisterDevice(EFI_GUID *Guid, UINT32, UINT32, UINT32, UINT32, UINT32, CHAR8 *, CHAR8 *,
                                          ZR_DEVICE_UPDATE_CALLBACK)
  {
    Current->Registered.push_back(*Guid);
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI ReportStatus(EFI_GUID *, UINT32 Attempt, UINT32 Status, UINT32)
  {
    Current->Reports.push_back({Attempt, Status});
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI ShowProgress(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, CHAR16 *, CHAR16 *, UINT8 Percent,
                                        UINT8)
  {
    Current->Percents.push_back(Percent);
    return EFI_SUCCESS;
  }

  void SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    Manager.ReportUpdateStatus = ReportStatus;
    Manager.RegisterDevice = RegisterDevice;
    Manager.ShowUpdateProgress = ShowProgress;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(
      gBS->InstallProtocolInterface(&Handle, &gZrFirmwareUpdateManagerProtocolGuid, EFI_NATIVE_INTERFACE, &Manager),
      EFI_SUCCESS);
    Camera::gCamera.Manager = &Manager;
    Camera::gCamera.Strings = reinterpret_cast<EFI_HII_HANDLE>(1);
    Camera.Install();
    auto &Isp = *Camera.Isp;
    Isp.Registers[0x20FF] = 0xC0;  // family k
    Isp.JedecId[0] = 0xC2;
    Isp.JedecId[1] = 0x20;
    Isp.JedecId[2] = 0x15;
    Isp.DeviceRelease = 0x0100;
    Camera::CameraInfoEntry Info = {Camera::kMethodDirect, 0x0100, Isp.VendorId, Isp.ProductId};
    ASSERT_EQ(Camera::WriteCameraInfo(&Info, sizeof Info), EFI_SUCCESS);
  }

  void TearDown() override
  {
    for (CHAR16 **Text : {&Camera::gCamera.CurrentText, &Camera::gCamera.NewText}) {
      if (*Text != nullptr) {
        gBS->FreePool(*Text);
        *Text = nullptr;
      }
    }
    FirmwareTest::TearDown();
  }

  /// A flash image of format g that gives the camera Release.
  std::vector<UINT8> Payload(UINT16 Release, UINT8 Fill) const
  {
    std::vector<UINT8> Image(0x2000, Fill);
    Image[0] = 0x89;
    Image[1] = 0x17;
    Image[4] = 0x00;
    Image[5] = 0x40;
    Image[0x56] = 0x00;
    Image[0x57] = 0x80;
    UINT16 Ids[3] = {Camera.Isp->VendorId, Camera.Isp->ProductId, Release};
    std::memcpy(&Image[0x8A], Ids, sizeof Ids);
    return Image;
  }

  static void Append(std::vector<UINT8> &Bundle, const EFI_GUID &Guid, const std::vector<UINT8> &Payload,
                     INT64 SizeOverride = -1)
  {
    ZR_UPDATE_IMAGE_HEADER Header = {};
    Header.Capsule.CapsuleGuid = Guid;
    Header.Capsule.HeaderSize = sizeof Header;
    Header.Capsule.CapsuleImageSize =
      (SizeOverride >= 0) ? static_cast<UINT32>(SizeOverride) : static_cast<UINT32>(sizeof Header + Payload.size());
    Header.Version = 7;
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(&Header);
    Bundle.insert(Bundle.end(), Bytes, Bytes + sizeof Header);
    Bundle.insert(Bundle.end(), Payload.begin(), Payload.end());
  }

  EFI_STATUS Deliver(const std::vector<UINT8> &Bundle)
  {
    std::vector<UINT8> Outer;
    Append(Outer, gZrCameraDirectImageGuid, Bundle);
    return Camera::CameraUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Outer.data()));
  }
};

CameraUpdateTest *CameraUpdateTest::Current = nullptr;

TEST_F(CameraUpdateTest, EveryMatchingEntryIsAppliedInOrder)
{
  std::vector<UINT8> Bundle;
  Append(Bundle, gZrCameraDirectImageGuid, Payload(0x0101, 0x11));
  Append(Bundle, gZrCameraFmpImageGuid, Payload(0x0555, 0x55));
  Append(Bundle, gZrCameraDirectImageGuid, Payload(0x0102, 0x22));
  EXPECT_EQ(Deliver(Bundle), EFI_SUCCESS);
  ASSERT_EQ(Reports.size(), 4u);
  const UINT32 Order[] = {ZR_LAST_ATTEMPT_UNSUCCESSFUL, ZR_LAST_ATTEMPT_SUCCESS, ZR_LAST_ATTEMPT_UNSUCCESSFUL,
                          ZR_LAST_ATTEMPT_SUCCESS};
  for (size_t Index = 0; Index < 4; Index++) {
    EXPECT_EQ(Reports[Index].Status, Order[Index]);
  }
  EXPECT_EQ(Camera.Isp->Flash[0x1000], 0x22) << "the last entry is the flash's content";
  Camera::CameraInfoEntry Info = {};
  UINTN Size = sizeof Info;
  ASSERT_EQ(gRT->GetVariable(MutableText(u"CameraInfo"_c16), &gZrDeviceFirmwareRecordGuid, nullptr, &Size, &Info),
            EFI_SUCCESS);
  UINT32 Version = Info.Version;
  EXPECT_EQ(Info.Method, Camera::kMethodDirect);
  EXPECT_EQ(Version, 0x0102u);
}

TEST_F(CameraUpdateTest, AnEntryThatDoesNotFitEndsTheWalkUnapplied)
{
  for (UINT32 Size : {0u, 16u, 0x100000u}) {
    SCOPED_TRACE(Size);
    std::vector<UINT8> Bundle;
    Append(Bundle, gZrCameraDirectImageGuid, Payload(0x0101, 0x11), Size);
    Append(Bundle, gZrCameraDirectImageGuid, Payload(0x0102, 0x22));
    Reports.clear();
    EXPECT_EQ(Deliver(Bundle), EFI_SUCCESS);
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(Camera.Isp->Flash[0x1000], 0xFF);
  }
}

TEST_F(CameraUpdateTest, TheRunningVersionIsNotWrittenAgain)
{
  std::vector<UINT8> Bundle;
  Append(Bundle, gZrCameraDirectImageGuid, Payload(0x0100, 0x11));
  EXPECT_EQ(Deliver(Bundle), EFI_SUCCESS);
  EXPECT_EQ(Camera.Isp->Flash[0x1000], 0xFF);
  ASSERT_EQ(Percents.size(), 20u);
  EXPECT_EQ(Percents.front(), 5);
  EXPECT_EQ(Percents.back(), 100);
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[1].Status, ZR_LAST_ATTEMPT_SUCCESS);
}

TEST_F(CameraUpdateTest, RegistrationFollowsTheRecordedMethod)
{
  struct Row {
    UINT8 Method;
    const EFI_GUID *Guid;
  };
  const Row Rows[] = {
    {Camera::kMethodDirect, &gZrCameraDirectImageGuid}, {Camera::kMethodFmp, &gZrCameraFmpImageGuid}, {0, nullptr}};
  for (const Row &Case : Rows) {
    Registered.clear();
    Camera::CameraInfoEntry Entry = {Case.Method, 0x0100, 1, 2};
    EXPECT_EQ(Camera::RegisterCamera(0x0100, Entry), EFI_SUCCESS);
    ASSERT_EQ(Registered.size(), (Case.Guid != nullptr) ? 1u : 0u);
    if (Case.Guid != nullptr) {
      EXPECT_EQ(std::memcmp(&Registered[0], Case.Guid, sizeof(EFI_GUID)), 0);
    }
  }
  // A camera turned off in setup is not registered, and no work is left for this boot.
  const UINT8 Off[4] = {0, 0, 0, 0};
  ASSERT_EQ(gRT->SetVariable(MutableText(u"CommonBuiltInDevsConfig"_c16), &gZrSetupVariableGuid,
                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                             sizeof Off, const_cast<UINT8 *>(Off)),
            EFI_SUCCESS);
  Registered.clear();
  Camera::OnUpdateManagerReady(nullptr, nullptr);
  EXPECT_TRUE(Registered.empty());
  VOID *Marker = nullptr;
  EXPECT_TRUE(EFI_ERROR(gBS->LocateProtocol(&gZrPendingWorkMarkerGuid, nullptr, &Marker)));
}

TEST_F(CameraUpdateTest, EveryAllocationOfTheRegistrationAndTheUpdateRefusedInTurn)
{
  const UINT8 On[4] = {1, 0, 0, 0};
  ASSERT_EQ(gRT->SetVariable(MutableText(u"CommonBuiltInDevsConfig"_c16), &gZrSetupVariableGuid,
                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                             sizeof On, const_cast<UINT8 *>(On)),
            EFI_SUCCESS);
  Camera::CameraInfoEntry Info = {Camera::kMethodDirect, 0x0100, 1, 2};
  Fw().PutVariable(u"CameraInfo", gZrDeviceFirmwareRecordGuid,
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, &Info,
                   sizeof Info);
  Camera::DeviceFirmwareRecord Record = {};
  Record.Kind = 1;
  Fw().PutVariable(u"Camera", gZrDeviceFirmwareRecordGuid,
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, &Record,
                   sizeof Record);
  // The version texts live as long as the driver.
  auto Texts = [] { return std::vector<const void *>{Camera::gCamera.CurrentText, Camera::gCamera.NewText}; };
  const Zr::Host::AllocationFlow Flow = {
    "registration",
    [] {
      Camera::OnUpdateManagerReady(nullptr, nullptr);
      return EFI_SUCCESS;
    },
    [this](EFI_STATUS, BOOLEAN) { EXPECT_EQ(Registered.size(), 1u) << "registered with or without its texts"; }, Texts};
  SweepAllocationFailuresApart(Flow);

  // The text of the camera's device path comes from EDK II, which prints through
  // a node copy it never checks: those allocations are not refused.
  std::vector<UINT8> Bundle;
  Append(Bundle, gZrCameraDirectImageGuid, Payload(0x0101, 0x11));
  const Zr::Host::AllocationFlow Update = {
    "direct update",
    [this, Bundle] { return Deliver(Bundle); },
    [this](EFI_STATUS Status, BOOLEAN) {
      EXPECT_EQ(Status, EFI_SUCCESS) << "the outcome reaches the manager only as a last-attempt status";
      if (!Reports.empty() && (Reports.back().Status == ZR_LAST_ATTEMPT_SUCCESS)) {
        EXPECT_EQ(Camera.Isp->Flash[0x1000], 0x11) << "success reported for a flash without the image";
      }
    },
    Texts,
    {},
    {"UefiDevicePathLib/DevicePathToText.c"}};
  EXPECT_GT(SweepAllocationFailuresApart(Update), 3u);
}

}  // namespace
