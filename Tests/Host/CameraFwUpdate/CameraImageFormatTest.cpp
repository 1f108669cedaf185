/** @file
  Camera image classification, the identity an image gives the camera, the
  image kinds, and the flash identification tables; images too short for
  what their format reads are refused rather than read beyond.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <functional>

#include "CameraImageFormat.h"
#include "CameraUsbDevice.h"
#include "SpiFlash.h"

namespace {

using Zr::Host::FirmwareTest;

class CameraImageFormatTest : public FirmwareTest {};

void PutLe16(std::vector<UINT8> &Image, size_t At, UINT16 Value)
{
  Image[At] = static_cast<UINT8>(Value);
  Image[At + 1] = static_cast<UINT8>(Value >> 8);
}

void PutIdentity(std::vector<UINT8> &Image, size_t At, UINT16 Vendor, UINT16 Product, UINT16 Release)
{
  PutLe16(Image, At, Vendor);
  PutLe16(Image, At + 2, Product);
  PutLe16(Image, At + 4, Release);
}

void PutUsb2Descriptor(std::vector<UINT8> &Image, size_t At, UINT16 Release)
{
  const UINT8 Head[] = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40};
  std::memcpy(&Image[At], Head, sizeof Head);
  PutIdentity(Image, At + 8, 0x1BCF, 0x2B8A, Release);
}

TEST_F(CameraImageFormatTest, FormatsAndIdentities)
{
  struct Row {
    const char *Name;
    size_t Size;
    std::function<void(std::vector<UINT8> &)> Build;
    CHAR8 Format;
    EFI_STATUS Parsed;
    UINT16 Release;
  };
  const Row Rows[] = {
    {"e: 89 16 with the marker", 0x7000,
     [](auto &I) { I[0] = 0x89, I[1] = 0x16, I[0x6781] = 0x12, PutIdentity(I, 0x678A, 1, 2, 0x0A1F); }, 'e',
     EFI_SUCCESS, 0x0A1F},
    {"h: 89 16 without it", 0x7000,
     [](auto &I) {
       I[0] = 0x89, I[1] = 0x16, I[4] = 0, I[5] = 0x40, I[0x56] = 0, I[0x57] = 0x80, PutIdentity(I, 0x8A, 1, 2, 0x0007);
     },
     'h', EFI_SUCCESS, 0x0007},
    {"d: marker at B701", 0xC000, [](auto &I) { I[0xB701] = 0x12, PutIdentity(I, 0xB70A, 1, 2, 0x0300); }, 'd',
     EFI_SUCCESS, 0x0300},
    {"c is not parsed", 0x9000, [](auto &I) { I[0x8000] = 0x12; }, 'c', EFI_LOAD_ERROR, 0},
    {"e without 89 16 is not parsed", 0x7000, [](auto &I) { I[0x6781] = 0x12; }, 'e', EFI_LOAD_ERROR, 0},
    {"k: marker identity", 0x6000,
     [](auto &I) {
       I[0x100] = 'C', I[0x101] = 'Y', std::memcpy(&I[0x2000], "ZAMO", 4), PutIdentity(I, 0x2088, 1, 2, 0x0111);
     },
     'k', EFI_SUCCESS, 0x0111},
    {"k: a zero product id falls back to the descriptor", 0x6000,
     [](auto &I) {
       I[0x100] = 'C', I[0x101] = 'Y', std::memcpy(&I[0x2000], "ZAMO", 4), PutIdentity(I, 0x2088, 1, 0, 0x0111),
       PutUsb2Descriptor(I, 0x3000, 0x0222);
     },
     'k', EFI_SUCCESS, 0x0222},
    {"k: second descriptor when byte FA is set", 0x6000,
     [](auto &I) {
       I[0x100] = 'D', I[0x101] = 'Z', I[0xFA] = 1, PutUsb2Descriptor(I, 0x1000, 0x0001),
       PutUsb2Descriptor(I, 0x2000, 0x0002);
     },
     'k', EFI_SUCCESS, 0x0002},
    {"n: kind 3 reads its marker offset at 0x3128", 0x10000,
     [](auto &I) {
       I[0] = 0x95, I[1] = 0x28, I[0x100] = 0x95, I[0x101] = 0x27, I[0x312B] = 0x40, std::memcpy(&I[0x3040], "ZAMO", 4),
       PutIdentity(I, 0x3088, 1, 2, 0x0444);
     },
     'n', EFI_SUCCESS, 0x0444},
    {"o: nothing known", 0x2000, [](auto &) {}, 'o', EFI_UNSUPPORTED, 0},
    {"h too short for its pointers", 0x10, [](auto &I) { I[0] = 0x89, I[1] = 0x16, I[4] = 0xFF, I[5] = 0xFF; }, 'h',
     EFI_UNSUPPORTED, 0},
    {"d too short for its identity", 0xB702, [](auto &I) { I[0xB701] = 0x12; }, 'd', EFI_UNSUPPORTED, 0},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(Case.Name);
    std::vector<UINT8> Image(Case.Size, 0);
    Case.Build(Image);
    Zr::ByteView View(Image.data(), Image.size());
    EXPECT_EQ(Camera::DetectCameraImageFormat(View), Case.Format);
    Camera::CameraImageIdentity Identity = {};
    EXPECT_EQ(Camera::ParseCameraImageHeader(View, &Identity), Case.Parsed);
    if (Case.Parsed == EFI_SUCCESS) {
      EXPECT_EQ(Identity.DeviceRelease, Case.Release);
    }
  }
}

TEST_F(CameraImageFormatTest, KindsAndTheBankTable)
{
  std::vector<UINT8> Image(0x3001, 0xFF);
  Image[0] = 0x95;
  Image[1] = 0x28;
  UINT8 Kind = 0xEE;
  EXPECT_EQ(Camera::GetCameraImageKind(Zr::ByteView(Image.data(), Image.size()), Image.size(), &Kind), EFI_SUCCESS);
  EXPECT_EQ(Kind, Camera::kKindBankImage) << "longer than 0x3000, whatever byte 7";
  EXPECT_EQ(Camera::GetCameraImageKind(Zr::ByteView(Image.data(), 0x3000), 0x3000, &Kind), EFI_SUCCESS);
  EXPECT_EQ(Kind, Camera::kKindBankTable);

  // BankCount 2 with no current bank: both entries converted, bank 0's start returned.
  Image[6] = 2;
  Image[7] = 0xFF;
  const UINT8 Start0[] = {0x00, 0x01, 0x00, 0x00}, Start1[] = {0x00, 0x04, 0x00, 0x00};
  std::memcpy(&Image[16], Start0, 4);
  std::memcpy(&Image[60], Start1, 4);
  UINT64 Start = 0;
  EXPECT_EQ(Camera::CheckCameraImageKind(Zr::ByteView(Image.data(), Image.size()), &Start), EFI_SUCCESS);
  EXPECT_EQ(Start, 0x10000u);
  UINT8 Header[100];
  std::memcpy(Header, Image.data(), sizeof Header);
  EXPECT_TRUE(Camera::SwapBankTableHeader(Header));
  const auto &Table = *reinterpret_cast<const Camera::BankTableHeader *>(Header);
  EXPECT_EQ(Table.Banks[1].Start, 0x40000u);
  Image[6] = 0;
  EXPECT_EQ(Camera::CheckCameraImageKind(Zr::ByteView(Image.data(), Image.size()), &Start), EFI_UNSUPPORTED);

  std::vector<UINT8> Region(0x130, 0);
  Region[0x100] = 0x95;
  Region[0x101] = 0x27;
  EXPECT_EQ(Camera::GetCameraImageKind(Zr::ByteView(Region.data(), Region.size()), Region.size(), &Kind), EFI_SUCCESS);
  EXPECT_EQ(Kind, Camera::kKindRegion1);
  Region[0x125] = 1;
  EXPECT_EQ(Camera::GetCameraImageKind(Zr::ByteView(Region.data(), Region.size()), Region.size(), &Kind), EFI_SUCCESS);
  EXPECT_EQ(Kind, Camera::kKindRegion0);
  EXPECT_EQ(Camera::GetCameraImageKind(Zr::ByteView(Region.data(), 0x110), 0x110, &Kind), EFI_UNSUPPORTED);
}

TEST_F(CameraImageFormatTest, FlashIdentificationAndFamilies)
{
  struct Id {
    UINT8 Bytes[3];
    UINT8 Command;
    UINT8 Type;
    UINT8 Set;
  };
  const Id Ids[] = {
    {{0xC2, 0x20, 0x15}, 0x9F, 0x0D, 0}, {{0x1C, 0x31, 0x12}, 0x9F, 0x47, 3},  {{0xBF, 0x48, 0xBF}, 0x90, 0x3F, 1},
    {{0x9D, 0x7B, 0x7F}, 0xAB, 0x42, 2}, {{0x30, 0x64, 0x78}, 0x90, 0x4A, 10}, {{0xBF, 0x48, 0xBF}, 0x9F, 0x00, 0},
  };
  for (const Id &Case : Ids) {
    EXPECT_EQ(Camera::IdentifySpiFlash(Case.Bytes, Case.Command), Case.Type);
    EXPECT_EQ(Camera::SpiOpcodeSetForType(Case.Type), Case.Set);
  }
  // A flash without a 0x9F entry whose 0x90 id is listed, read through the SPI engine.
  CameraTest::CameraUsbDevice Device;
  Device.Isp->Registers[0x20FF] = 0xC0;  // asks the flash with each command
  const UINT8 Unknown[3] = {0x12, 0x34, 0x56}, Listed[3] = {0xBF, 0x48, 0xBF};
  std::memcpy(Device.Isp->JedecId, Unknown, 3);
  std::memcpy(Device.Isp->ManufacturerId, Listed, 3);
  Camera::CameraIspDevice Isp = {};
  Isp.UsbIo = &Device.UsbIo;
  Isp.UnitIndex = 0x0300;
  UINT8 Type = 0;
  EXPECT_EQ(Camera::DetectSpiFlashType(Isp, &Type), EFI_SUCCESS);
  EXPECT_EQ(Type, 0x3F);

  UINT8 Family = 'd';
  Camera::FamilyFromRegisters(0, 0x0E, 0, &Family);
  EXPECT_EQ(Family, 'n');
  Family = 'd';
  Camera::FamilyFromRegisters(0, 0x0B, 0, &Family);
  EXPECT_EQ(Family, 'd') << "an odd code names no family";

  // A unit that answers only at 4.
  Device.Isp->UnitIndex = 0x0400;
  EXPECT_EQ(Camera::FindIspExtensionUnit(&Device.UsbIo), 0x0400);
}

}  // namespace
