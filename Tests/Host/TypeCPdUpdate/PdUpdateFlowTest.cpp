/** @file
  The PD update callback against the board's PD controller and EC models:
  a controller that already runs the image gets its bar run from where it
  stands to the end and no flash; the version that the flash handler
  answers is the one compared, whatever status it answers with.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <BoardModel/BoardState.h>

#include <cstring>
#include <vector>

#include "TypeCPdUpdate.h"

extern "C" {
#include <Guid/PdFlashRequest.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/FirmwareUpdateManager.h>
unsigned char TypeCPdUpdateStrings[] = {4, 0, 0, 0};
}

namespace {

using Zr::Host::FirmwareTest;
using Bytes = std::vector<UINT8>;

constexpr EFI_GUID kDevice = {0x5A1C0D3E, 0x7B21, 0x4C55, {0x91, 0x0E, 0x3D, 0x42, 0x6A, 0x17, 0xB0, 0x2C}};
constexpr UINTN kPayloadOffset = 288;

void Put(Bytes &B, size_t Offset, UINT32 Value, size_t Width)
{
  for (size_t I = 0; I < Width; I++) {
    B[Offset + I] = static_cast<UINT8>(Value >> (8 * I));
  }
}

/// One image of a two-image payload: its table, data, version record and checksum.
void AddImage(Bytes &Payload, size_t Table, UINT16 LastRow, UINT8 Major, UINT8 Minor, UINT8 Third)
{
  constexpr UINT32 kCount = 0x400;
  size_t Start = (LastRow + 1u) * 256;
  UINT8 Sum = 0;
  for (size_t I = 0; I < kCount; I++) {
    Payload[Start + I] = static_cast<UINT8>(I * 7 + LastRow);
  }
  Payload[Start + 216 + 14] = Third;
  Payload[Start + 216 + 15] = static_cast<UINT8>(Major << 4 | Minor);
  for (size_t I = 0; I < kCount; I++) {
    Sum = static_cast<UINT8>(Sum + Payload[Start + I]);
  }
  Put(Payload, Table + 0x16, 0x4359, 2);  // signature
  Put(Payload, Table + 0x05, LastRow, 2);
  Put(Payload, Table + 0x09, kCount, 4);
  Payload[Table] = static_cast<UINT8>(0u - Sum);
}

/// An update image for kDevice whose two images both carry Major.Minor.
Bytes PdImage(UINT8 Major, UINT8 Minor)
{
  Bytes Payload(0x20000, 0);
  AddImage(Payload, 0x1FFC0, 3, Major, Minor, 7);     // table A
  AddImage(Payload, 0x1FEC0, 0x80, Major, Minor, 7);  // table B
  Bytes Image(kPayloadOffset, 0);
  std::memcpy(Image.data(), &kDevice, sizeof kDevice);
  Put(Image, 16, 32, 4);  // HeaderSize
  Put(Image, 24, static_cast<UINT32>(kPayloadOffset + Payload.size()), 4);
  Image.insert(Image.end(), Payload.begin(), Payload.end());
  return Image;
}

class PdUpdateFlowTest : public FirmwareTest {
protected:
  struct Report {
    UINT32 Attempt, Status, Current;
  };

  static EFI_STATUS EFIAPI Controllers(UINTN *Count, ZR_PD_CONTROLLER_RECORD **Records)
  {
    *Count = 1;
    *Records = &Current->mRecord;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Progress(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, CHAR16 *, CHAR16 *, UINT8 Percent,
                                    UINT8)
  {
    Current->mDrawn.push_back(Percent);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Error(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, UINT16, UINT16 InfoId)
  {
    Current->mErrors.push_back(InfoId);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Record(EFI_GUID *, UINT32 Attempt, UINT32 Status, UINT32 CurrentVersion)
  {
    Current->mReports.push_back({Attempt, Status, CurrentVersion});
    return EFI_SUCCESS;
  }

  VOID SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    mRecord.DeviceGuid = kDevice;
    std::memcpy(mRecord.Name, "PD0", 4);
    mRecord.I2cAddress = 0x80;
    mInventory.GetControllers = Controllers;
    mManager.ShowUpdateProgress = Progress;
    mManager.ShowUpdateError = Error;
    mManager.ReportUpdateStatus = Record;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrPdControllerInventoryProtocolGuid, &mInventory,
                                                     &gZrFirmwareUpdateManagerProtocolGuid, &mManager, nullptr),
              EFI_SUCCESS);
    Zr::Board::PdControllerState &Model = Fw().Bus().Board()->Pd.Controllers[0];
    Model.Present = 1;
    Model.I2cAddress = 0x80;
    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}, {EfiConventionalMemory, 1}});
    Fw().Smm().Handle(gZrPdFlashSmmGuid, [this](VOID *Body, UINTN *) {
      auto *Request =
        reinterpret_cast<ZR_PD_FLASH_REQUEST *>(static_cast<UINT8 *>(Body) - OFFSET_OF(ZR_PD_FLASH_REQUEST, Signature));
      mCommands.push_back(Request->Command);
      if (Request->Command == ZR_PD_FLASH_READ_VERSION) {
        std::memcpy(Request->Version, mRunning, sizeof mRunning);
        Request->Status = mVersionStatus;
      }
      return EFI_SUCCESS;
    });
  }

  EFI_STATUS Update(Bytes &Image)
  {
    return TypeCPd::PdUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Image.data()));
  }

  static inline PdUpdateFlowTest *Current = nullptr;
  ZR_PD_CONTROLLER_RECORD mRecord = {};
  ZR_PD_CONTROLLER_INVENTORY_PROTOCOL mInventory = {};
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL mManager = {};
  UINT16 mRunning[4] = {1, 2, 0, 7};
  EFI_STATUS mVersionStatus = EFI_SUCCESS;
  std::vector<UINT8> mCommands;
  std::vector<UINT8> mDrawn;
  std::vector<UINT16> mErrors;
  std::vector<Report> mReports;
};

TEST_F(PdUpdateFlowTest, AControllerAlreadyRunningTheImageRunsItsBarToTheEnd)
{
  Fw().Bus().Board()->Pd.Controllers[0].DeviceMode = 2;  // running the image it has
  Bytes Image = PdImage(1, 2);
  EXPECT_EQ(Update(Image), EFI_SUCCESS);
  // From where the bar stands (nothing was flashed: 0) in steps of 10.
  EXPECT_EQ(mDrawn, (std::vector<UINT8>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(mCommands, (std::vector<UINT8>{ZR_PD_FLASH_READ_VERSION}));
  EXPECT_TRUE(mErrors.empty());
  ASSERT_EQ(mReports.size(), 2u);
  EXPECT_EQ(mReports[0].Status, 1u);
  EXPECT_EQ(mReports[1].Status, 0u);
  EXPECT_EQ(mReports[1].Current, 0x0102u);
}

TEST_F(PdUpdateFlowTest, TheVersionTheHandlerAnswersIsComparedWhateverItsStatus)
{
  // The controller runs 1.3; the handler answers its version with a status of its own.
  mRunning[1] = 3;
  mVersionStatus = EFI_NOT_FOUND;
  Bytes Image = PdImage(1, 2);
  EXPECT_EQ(Update(Image), EFI_ACCESS_DENIED);
  EXPECT_EQ(mCommands, (std::vector<UINT8>{ZR_PD_FLASH_READ_VERSION}));  // nothing flashed
  EXPECT_EQ(mErrors, (std::vector<UINT16>{6}));                          // "Info: The new FW is not higher version."
  ASSERT_EQ(mReports.size(), 2u);
  EXPECT_EQ(mReports[1].Status, 5u);
  EXPECT_EQ(mReports[1].Current, 0x0103u);
}

}  // namespace
