/** @file
  The ME image files: a power cut at any write or delete of a promotion
  leaves an authentic known-good image that the next boot finds, and the
  next boot's promotion completes.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <vector>

#include "EngineReflash.h"

extern "C" {
#include <Library/DevicePathLib.h>
#include <Library/DxeServicesTableLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ImageSizeLimit.h>
}

// The boot option library that the embedded-device helpers carry wants DXE
// services; no path under test reaches them.
EFI_DXE_SERVICES *gDS = nullptr;

namespace {

using Zr::Host::Failure;
using Zr::Host::FirmwareTest;
using Bytes = std::vector<UINT8>;

/// An image the update manager accepts: its last byte is the sum of the others.
Bytes Authentic(UINT8 Seed, size_t Size)
{
  Bytes B(Size);
  UINT8 Sum = 0;
  for (size_t I = 0; I + 1 < Size; I++) {
    B[I] = static_cast<UINT8>(Seed + I * 31);
    Sum = static_cast<UINT8>(Sum + B[I]);
  }
  B.back() = Sum;
  return B;
}

EFI_STATUS EFIAPI Verify(ZR_UPDATE_IMAGE_HEADER *Image, UINTN Size)
{
  const UINT8 *Raw = reinterpret_cast<const UINT8 *>(Image);
  UINT8 Sum = 0;
  for (UINTN I = 0; I + 1 < Size; I++) {
    Sum = static_cast<UINT8>(Sum + Raw[I]);
  }
  return (Size > 1 && Raw[Size - 1] == Sum) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

EFI_STATUS EFIAPI Limit(ZR_IMAGE_LIMIT_RECORD *Record)
{
  Record->HalfMaxImageSize = 1024 * 1024;
  return EFI_SUCCESS;
}

class ImageFilesTest : public FirmwareTest {
protected:
  VOID SetUp() override
  {
    FirmwareTest::SetUp();
    mManager.VerifyImage = Verify;
    mLimit.GetLimitRecord = Limit;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrFirmwareUpdateManagerProtocolGuid, &mManager,
                                                     &gZrImageSizeLimitProtocolGuid, &mLimit, nullptr),
              EFI_SUCCESS);
  }

  VOID TearDown() override
  {
    for (VOID *Path : mPaths) {
      FreePool(Path);
    }
    FirmwareTest::TearDown();
  }

  Zr::Host::FakeVolume &GptVolume(std::u16string Label)
  {
    Zr::Host::FakeVolume &V = Fw().Files().AddVolume(Label);
    HARDDRIVE_DEVICE_PATH Node = {};
    Node.Header.Type = MEDIA_DEVICE_PATH;
    Node.Header.SubType = MEDIA_HARDDRIVE_DP;
    SetDevicePathNodeLength(&Node.Header, sizeof Node);
    Node.PartitionNumber = static_cast<UINT32>(mPaths.size() + 1);
    Node.MBRType = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
    Node.SignatureType = SIGNATURE_TYPE_GUID;
    mPaths.push_back(AppendDevicePathNode(nullptr, &Node.Header));
    EFI_HANDLE Handle = V.Handle();
    EXPECT_EQ(gBS->InstallProtocolInterface(&Handle, &gEfiDevicePathProtocolGuid, EFI_NATIVE_INTERFACE, mPaths.back()),
              EFI_SUCCESS);
    return V;
  }

  /// What the next boot's restore would flash.
  Bytes KnownGood()
  {
    EngineReflash::FoundImage Found = {};
    BOOLEAN VerifyFailed = FALSE;
    if (EFI_ERROR(EngineReflash::FindImageVolume(u"MeCurrent.BIN"_c16, TRUE, &Found, &VerifyFailed))) {
      return {};
    }
    return Bytes(Found.Data.Get(), Found.Data.Get() + Found.Size);
  }

  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL mManager = {};
  ZR_IMAGE_SIZE_LIMIT_PROTOCOL mLimit = {};
  std::vector<VOID *> mPaths;
};

TEST_F(ImageFilesTest, PromotionMovesThePendingImageToKnownGood)
{
  Zr::Host::FakeVolume &Disk = GptVolume(u"SYSTEM");
  Bytes Old = Authentic(1, 600), New = Authentic(2, 400);
  Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN", Old);
  Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MePending.BIN", New);
  ASSERT_EQ(EngineReflash::PromotePendingImage(), EFI_SUCCESS);
  EXPECT_EQ(Disk.File(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN"), New);  // no tail of the longer old image
  EXPECT_FALSE(Disk.Exists(u"\\EFI\\ZR\\DEVFW\\MePending.BIN"));
  EXPECT_FALSE(Disk.Exists(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN.NEW"));
}

TEST_F(ImageFilesTest, PowerCutAtAnyStepOfAPromotionKeepsAKnownGoodImage)
{
  // The promotion writes the copy, deletes the target, writes it, deletes
  // the copy and the source: cut after each of these in turn.
  const char Steps[] = "WDWDD";
  Bytes Old = Authentic(1, 600), New = Authentic(2, 400);
  for (size_t Cut = 0; Cut <= sizeof Steps - 1; Cut++) {
    SCOPED_TRACE(testing::Message() << "power cut after step " << Cut);
    Zr::Host::FakeVolume &Disk = GptVolume(u"SYSTEM");
    Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN", Old);
    Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MePending.BIN", New);
    UINT32 Writes = 0, Deletes = 0;
    for (size_t Step = 0; Step < Cut; Step++) {
      (Steps[Step] == 'W' ? Writes : Deletes)++;
    }
    Fw().Fail(Failure{"File.Write", EFI_DEVICE_ERROR, Writes});
    Fw().Fail(Failure{"File.Delete", EFI_DEVICE_ERROR, Deletes});
    EngineReflash::PromotePendingImage();
    Fw().ClearFailures();

    // The next boot finds an authentic known-good image, old or new.
    Bytes Found = KnownGood();
    EXPECT_TRUE(Found == Old || Found == New);
    // And its promotion, run again while the pending image is there, completes.
    if (Disk.Exists(u"\\EFI\\ZR\\DEVFW\\MePending.BIN")) {
      EXPECT_EQ(EngineReflash::PromotePendingImage(), EFI_SUCCESS);
    }
    EXPECT_EQ(Disk.File(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN"), New);
    EXPECT_EQ(KnownGood(), New);
    // Later rounds use a fresh volume; this one no longer takes part.
    Disk.Label() = u"RETIRED";
    Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN", Bytes{0});
  }
}

TEST_F(ImageFilesTest, AKnownGoodImageMustBeAuthenticAndFit)
{
  Zr::Host::FakeVolume &Disk = GptVolume(u"SYSTEM");
  Bytes Forged = Authentic(3, 500);
  Forged.back() ^= 1;
  Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN", Forged);
  EngineReflash::FoundImage Found = {};
  BOOLEAN VerifyFailed = FALSE;
  EXPECT_EQ(EngineReflash::FindImageVolume(u"MeCurrent.BIN"_c16, TRUE, &Found, &VerifyFailed), EFI_NOT_FOUND);
  EXPECT_TRUE(VerifyFailed);

  // A valid one on a second GPT volume is found there.
  Zr::Host::FakeVolume &Other = GptVolume(u"DATA");
  Bytes Good = Authentic(4, 300);
  Other.PutFile(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN", Good);
  EXPECT_EQ(KnownGood(), Good);
}

}  // namespace
