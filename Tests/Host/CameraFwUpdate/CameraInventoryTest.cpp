/** @file
  The camera inventory: cameras on the USB handles (one entry for the two
  interfaces of a composite camera, none for a device of another class),
  the records of the first boot without a camera, and the version text.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "CameraFwUpdate.h"
#include "CameraUsbDevice.h"

extern "C" {
#include <Library/UefiRuntimeServicesTableLib.h>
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

}  // namespace
