/** @file
  The camera inventory: cameras on the USB handles (one entry for the two
  interfaces of a composite camera, none for a device of another class),
  the records of the first boot without a camera, and the version text.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <optional>

#include "CameraFwUpdate.h"
#include "CameraUsbDevice.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SetupFormsetHandle.h>
}

namespace {

using Zr::Host::FirmwareTest;

class CameraInventoryTest : public FirmwareTest {
protected:
  void TearDown() override
  {
    Camera::FreeCameraList();
    FirmwareTest::TearDown();
  }

  std::vector<UINT8> Read(const char16_t *Name)
  {
    std::vector<UINT8> Data(64);
    UINTN Size = Data.size();
    std::u16string Text(Name);
    if (EFI_ERROR(gRT->GetVariable(reinterpret_cast<CHAR16 *>(Text.data()), &gZrDeviceFirmwareRecordGuid, nullptr,
                                   &Size, Data.data()))) {
      return {};
    }
    Data.resize(Size);
    return Data;
  }
};

TEST_F(CameraInventoryTest, OneEntryPerCamera)
{
  CameraTest::CameraUsbDevice Front, FrontSecondInterface, Other, Rear;
  Front.Isp->DeviceRelease = 0x0A1F;
  FrontSecondInterface.Isp->DeviceRelease = 0x0A1F;
  Other.DeviceClass = 0x00;  // a video interface, but not a composite camera
  Rear.Isp->ProductId = 0x3333;
  Rear.Isp->DeviceRelease = 0x0007;
  Front.Install(0x14, 0, 3);
  FrontSecondInterface.Install(0x14, 0, 3, 1);
  Other.Install(0x14, 0, 5);
  Rear.Install(0x14, 0, 4);
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(Camera::InventoryUsbCameras(), 2);
  std::vector<UINT8> Info = Read(u"CameraInfo");
  ASSERT_EQ(Info.size(), 18u);
  Camera::CameraInfoEntry Entries[2];
  std::memcpy(Entries, Info.data(), sizeof Entries);
  UINT32 FirstVersion = Entries[0].Version, SecondVersion = Entries[1].Version;
  UINT16 SecondProduct = Entries[1].ProductId;
  EXPECT_EQ(Entries[0].Method, Camera::kMethodDirect);
  EXPECT_EQ(FirstVersion, 0x0A1Fu);
  EXPECT_EQ(SecondVersion, 0x0007u);
  EXPECT_EQ(SecondProduct, 0x3333);
  EXPECT_EQ(Camera::gCamera.CurrentCameraVersion, 0x0007u) << "the last camera recorded";
}

TEST_F(CameraInventoryTest, NoCameraIsRecordedAsAbsent)
{
  Camera::OnCameraInventoryPoint(nullptr, nullptr);
  EXPECT_EQ(Read(u"CameraInfo"), std::vector<UINT8>(9, 0xFF));
  EXPECT_TRUE(Read(u"Camera").empty());
}

TEST_F(CameraInventoryTest, ShortRecordsAreWrittenAgainWhole)
{
  CameraTest::CameraUsbDevice Front;
  Front.Isp->DeviceRelease = 0x0A1F;
  Front.Install(0x14, 0, 3);
  ASSERT_FALSE(HasFatalFailure());
  constexpr UINT32 kAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  const UINT8 Short[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  Fw().PutVariable(u"Camera", gZrDeviceFirmwareRecordGuid, kAttributes, Short, sizeof Short);
  Fw().PutVariable(u"CameraInfo", gZrDeviceFirmwareRecordGuid, kAttributes, Short, 4);
  Camera::OnCameraInventoryPoint(nullptr, nullptr);
  const UINT32 Whole[3] = {1, 0, 0x0A1F};
  std::vector<UINT8> Record = Read(u"Camera");
  EXPECT_EQ(Record,
            std::vector<UINT8>(reinterpret_cast<const UINT8 *>(Whole), reinterpret_cast<const UINT8 *>(Whole) + 12));
  EXPECT_EQ(Read(u"CameraInfo").size(), sizeof(Camera::CameraInfoEntry));
}

TEST_F(CameraInventoryTest, VersionTexts)
{
  struct Row {
    UINT32 Version;
    std::u16string Text;
  };
  const Row Rows[] = {{0x0A1F, u"0A1F"}, {0x0007, u"0007"}, {0x0123, u"0123"}, {0x12345, u"2345"}};
  for (const Row &Case : Rows) {
    CHAR16 *Text = Camera::FormatCameraVersion(Case.Version);
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(Zr::Host::Text(Text), Case.Text);
    gBS->FreePool(Text);
  }
}

/// The EDK II text of a device path prints through a node copy that it never checks.
const std::vector<std::string> kPathText = {"UefiDevicePathLib/DevicePathToText.c"};

/// The camera list lives as long as the driver.
std::vector<const void *> CameraList()
{
  std::vector<const void *> Kept;
  for (const void *Block : Zr::Host::Fw().BlocksAllocatedIn(0, "InventoryUsbCameras")) {
    if (Zr::Host::Fw().Block(Block)->Size == sizeof(Camera::CameraListEntry)) {
      Kept.push_back(Block);
    }
  }
  return Kept;
}

EFI_HII_HANDLE gMainForms = nullptr;

EFI_HII_HANDLE EFIAPI Formset(EFI_GUID *Guid)
{
  return CompareGuid(Guid, &gZrMainFormsetGuid) ? gMainForms : nullptr;
}

TEST_F(CameraInventoryTest, EveryAllocationOfTheInventoryAndTheSetupTextRefusedInTurn)
{
  CameraTest::CameraUsbDevice Front;
  Front.Isp->DeviceRelease = 0x0A1F;
  Front.Install(0x14, 0, 3);
  ASSERT_FALSE(HasFatalFailure());
  // Success or not, a camera that is recorded is recorded with its identity.
  auto Recorded = [this](EFI_STATUS, BOOLEAN) {
    std::vector<UINT8> Info = Read(u"CameraInfo");
    if (Info.size() == sizeof(Camera::CameraInfoEntry)) {
      Camera::CameraInfoEntry Entry;
      std::memcpy(&Entry, Info.data(), sizeof Entry);
      UINT32 Version = Entry.Version;
      EXPECT_EQ(Version, 0x0A1Fu);
    }
  };
  // A notify function of the driver as a flow; what the camera list keeps stays.
  auto Notify = [](const char *Name, EFI_EVENT_NOTIFY Function,
                   std::function<void(EFI_STATUS, BOOLEAN)> Check) -> Zr::Host::AllocationFlow {
    return {Name,
            [Function] {
              Function(nullptr, nullptr);
              return EFI_SUCCESS;
            },
            Check,
            CameraList,
            {},
            kPathText};
  };
  EXPECT_GT(SweepAllocationFailuresApart(Notify("inventory", Camera::OnCameraInventoryPoint, Recorded)), 3u);

  Fw().SetPlatformLang("en-US");
  gMainForms = Fw().Hii().AddStrings(gZrMainFormsetGuid, {{"en-US", {u"English", u"Main", u"CAMERA"}}});
  ZR_SETUP_FORMSET_HANDLE_PROTOCOL Forms = {Formset};
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&Handle, &gZrSetupFormsetHandleProtocolGuid, EFI_NATIVE_INTERFACE, &Forms),
            EFI_SUCCESS);
  auto Shown = [](EFI_STATUS, BOOLEAN Refused) {
    std::optional<std::u16string> Text = Zr::Host::Fw().Hii().String(gMainForms, 3, "en-US");
    ASSERT_TRUE(Text.has_value());
    if (!Refused) {
      EXPECT_EQ(*Text, u"0A1F");
    } else {
      // The version kept from earlier in the boot (none here: 0000) when the inventory found nothing.
      EXPECT_TRUE((*Text == u"0A1F") || (*Text == u"0000") || (*Text == u"CAMERA")) << "a version or the placeholder";
    }
  };
  EXPECT_GT(SweepAllocationFailuresApart(Notify("setup text", Camera::OnSetupEntry, Shown)), 3u);
}

}  // namespace
