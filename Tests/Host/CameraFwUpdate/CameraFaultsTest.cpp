/** @file
  What the camera's transport and flashing must refuse: lengths from the
  unit beyond the caller's buffer, a chunk of 0, busy flags that never
  clear, and bank tables or images whose counts, offsets and starts lie
  outside what they describe; all before anything is erased.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <array>
#include <functional>

#include "CameraUsbDevice.h"
#include "DualBankUpdate.h"
#include "FlashCore.h"
#include "SignerKey.h"

namespace {

using Zr::Host::FirmwareTest;

void PutBe32(UINT8 *At, UINT32 Value)
{
  At[0] = static_cast<UINT8>(Value >> 24);
  At[1] = static_cast<UINT8>(Value >> 16);
  At[2] = static_cast<UINT8>(Value >> 8);
  At[3] = static_cast<UINT8>(Value);
}

class CameraFaultsTest : public FirmwareTest {
protected:
  CameraTest::CameraUsbDevice Camera;
  Camera::CameraIspDevice Device = {};
  std::vector<std::pair<UINT32, UINT8>> SetCurs;  ///< transfer number, selector

  static CameraFaultsTest *Current;
  static EFI_STATUS EFIAPI Recording(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_REQUEST *Request,
                                     EFI_USB_DATA_DIRECTION Direction, UINT32 Timeout, VOID *Data, UINTN Length,
                                     UINT32 *Status)
  {
    if (Request->Request == 0x01) {
      Current->SetCurs.push_back({Current->Camera.Isp->Transfers + 1, static_cast<UINT8>(Request->Value >> 8)});
    }
    return CameraTest::CameraUsbDevice::Control(This, Request, Direction, Timeout, Data, Length, Status);
  }

  void SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    Camera.UsbIo.UsbControlTransfer = Recording;
    Camera.Install();
    Device.UsbIo = &Camera.UsbIo;
    Device.UnitIndex = 0x0300;
  }

  size_t Erases() const
  {
    return std::count_if(SetCurs.begin(), SetCurs.end(), [](auto &Entry) { return Entry.second == 0x0D; });
  }

  /// A family-q camera whose sector 0 holds a two-bank table, bank 0 running.
  void BankBoard()
  {
    auto &Isp = *Camera.Isp;
    Isp.Registers[0x209E] = 0x3E;
    Isp.JedecId[0] = 0xC2;
    Isp.JedecId[1] = 0x20;
    Isp.JedecId[2] = 0x15;
    UINT8 *Table = Isp.Flash;
    Table[0] = 0x95;
    Table[1] = 0x28;
    PutBe32(Table + 2, 5);
    Table[6] = 2;
    Table[7] = 0;
    Table[8] = 0xFF;
    PutBe32(Table + 12, 0x0200);
    PutBe32(Table + 16, 0x10000);
    PutBe32(Table + 20, 1);
    PutBe32(Table + 56, 0x0100);
    PutBe32(Table + 60, 0x40000);
    PutBe32(Table + 64, 1);
  }

  /// A kind-3 image for that table, version 0x0300, with its trailer.
  std::vector<UINT8> BankImage() const
  {
    std::vector<UINT8> Image(0x9000 + 160, 0x5C);
    std::copy(Camera.Isp->Flash, Camera.Isp->Flash + 100, Image.begin());
    Image[7] = 0xFF;
    Image[11] = 0;
    PutBe32(&Image[0x3128], 0x6000);
    PutBe32(&Image[0x312C], 0);
    PutBe32(&Image[0x3130], 0x0300);
    PutBe32(&Image[0x3134], 0);
    return Image;
  }
};

CameraFaultsTest *CameraFaultsTest::Current = nullptr;

TEST_F(CameraFaultsTest, UnitLengthsNeverOverrunTheCallersBuffer)
{
  UINT8 Id[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  UINT8 Slot = 13;
  ASSERT_EQ(Camera::XuSetCur(Device, Camera::kSelOpcodeIndex, &Slot, 1), EFI_SUCCESS);
  // The raw answer is 3 bytes; a caller with room for 2 gets none.
  EXPECT_EQ(Camera::XuGetCur(Device, Camera::kSelRawAnswer, Id, 2), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Id[2], 0xEE);

  for (UINT16 Chunk : {0, 0x2000}) {
    Camera.Isp->Chunk = Chunk;
    UINT16 Got = 0;
    EXPECT_EQ(Camera::GetFlashChunk(Device, &Got), EFI_DEVICE_ERROR) << Chunk;
  }

  // With a chunk of 0 an update ends before anything is erased.
  Camera.Isp->Chunk = 0;
  Camera.Isp->Registers[0x20FF] = 0xC0;
  Camera.Isp->JedecId[0] = 0xC2;
  Camera.Isp->JedecId[1] = 0x20;
  Camera.Isp->JedecId[2] = 0x15;
  std::fill(Camera.Isp->Flash, Camera.Isp->Flash + 0x4000, 0x3C);
  std::vector<UINT8> Image(0x3000, 0x11);
  CameraTest::SignerKey Key;
  EXPECT_TRUE(
    EFI_ERROR(Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, FALSE, Key.Set)));
  EXPECT_EQ(Erases(), 0u);
  EXPECT_EQ(Camera.Isp->Flash[0x100], 0x3C);
}

TEST_F(CameraFaultsTest, BusyPollsEnd)
{
  Camera.Isp->BusyStuck = 1;
  UINT64 Start = Fw().NowNs();
  EXPECT_EQ(Camera::WaitIspSpiIdle(Device), EFI_TIMEOUT);
  EXPECT_EQ(Camera::WaitIspRegisterClear(Device, Camera::kRegBankBusy, 10 * 1000), EFI_TIMEOUT);
  EXPECT_LT(Fw().NowNs() - Start, 120ull * 1000 * 1000 * 1000);
}

TEST_F(CameraFaultsTest, BankTablesAndImagesAreCheckedBeforeAnyWrite)
{
  BankBoard();
  std::vector<UINT8> Sector0(Camera.Isp->Flash, Camera.Isp->Flash + 0x1000);
  std::vector<UINT8> Image = BankImage();
  Image.resize(Image.size() - 160);
  struct Row {
    const char *Name;
    std::function<void(std::vector<UINT8> &Table, std::vector<UINT8> &Image)> Change;
    EFI_STATUS Expected;
    UINT32 BankStart;
  };
  const Row Rows[] = {
    {"bank 0 running: bank 1 is written", [](auto &, auto &) {}, EFI_SUCCESS, 0x40000},
    {"no current bank: bank 0 is written", [](auto &T, auto &) { T[7] = 0xFF; }, EFI_SUCCESS, 0x10000},
    {"equal version accepted", [](auto &, auto &I) { PutBe32(&I[0x3130], 0x0200); }, EFI_SUCCESS, 0x40000},
    {"older version refused", [](auto &, auto &I) { PutBe32(&I[0x3130], 0x01FF); }, EFI_SECURITY_VIOLATION, 0},
    {"locked bank refused", [](auto &T, auto &) { PutBe32(&T[64], 0x100); }, EFI_ACCESS_DENIED, 0},
    {"no table in flash", [](auto &T, auto &) { T[0] = 0xFF; }, EFI_OUT_OF_RESOURCES, 0},
    {"bank count 0", [](auto &T, auto &) { T[6] = 0; }, EFI_INVALID_PARAMETER, 0},
    {"bank count 3", [](auto &T, auto &) { T[6] = 3; }, EFI_INVALID_PARAMETER, 0},
    {"current bank beyond the count", [](auto &T, auto &) { T[7] = 1, T[6] = 1; }, EFI_INVALID_PARAMETER, 0},
    {"bank at sector 0", [](auto &T, auto &) { PutBe32(&T[60], 0); }, EFI_INVALID_PARAMETER, 0},
    {"bank beyond the flash", [](auto &T, auto &) { PutBe32(&T[60], 0x80000); }, EFI_INVALID_PARAMETER, 0},
    {"bank not on a sector", [](auto &T, auto &) { PutBe32(&T[60], 0x40010); }, EFI_INVALID_PARAMETER, 0},
    {"bank over the running one", [](auto &T, auto &) { PutBe32(&T[60], 0x0C000); }, EFI_INVALID_PARAMETER, 0},
    {"write length past the flash", [](auto &, auto &I) { PutBe32(&I[0x312C], 0x7FFFF); }, EFI_INVALID_PARAMETER, 0},
    {"image too short for its version", [](auto &, auto &I) { I.resize(0x3131); }, EFI_BAD_BUFFER_SIZE, 0},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(Case.Name);
    std::vector<UINT8> Table = Sector0;
    std::vector<UINT8> Bytes = Image;
    Case.Change(Table, Bytes);
    Camera::DualBankPlan Plan;
    EFI_STATUS Status = Camera::PlanDualBankUpdate(Zr::ByteView(Bytes.data(), Bytes.size()),
                                                   Zr::ByteView(Table.data(), Table.size()), &Plan);
    EXPECT_EQ(Status, Case.Expected);
    if (!EFI_ERROR(Status)) {
      EXPECT_EQ(Plan.BankStart, Case.BankStart);
    }
  }

  // On the device a refused table leaves the flash as it was: nothing erased.
  std::vector<UINT8> Signed = BankImage();
  Camera.Isp->Flash[6] = 0;
  std::vector<UINT8> Before(Camera.Isp->Flash, Camera.Isp->Flash + ZR_CAMERA_FLASH_SIZE);
  CameraTest::SignerKey Key;
  EXPECT_EQ(Camera::FlashCameraImage(&Device, Zr::ByteView(Signed.data(), Signed.size()), nullptr, FALSE, Key.Set),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Erases(), 0u);
  EXPECT_TRUE(std::equal(Before.begin(), Before.end(), Camera.Isp->Flash));
}

TEST_F(CameraFaultsTest, AFailedTableWriteEndsTheUpdateWithItsStatus)
{
  BankBoard();
  std::vector<UINT8> Image = BankImage();
  CameraTest::SignerKey Key;
  std::vector<UINT8> Before(Camera.Isp->Flash, Camera.Isp->Flash + ZR_CAMERA_FLASH_SIZE);
  ASSERT_EQ(Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, FALSE, Key.Set),
            EFI_SUCCESS);
  auto FirstErase = std::find_if(SetCurs.begin(), SetCurs.end(), [](auto &Entry) { return Entry.second == 0x0D; });
  ASSERT_NE(FirstErase, SetCurs.end());
  UINT32 Failing = FirstErase->first;

  Zr::Board::CameraIspReset(*Camera.Isp);
  std::copy(Before.begin(), Before.end(), Camera.Isp->Flash);
  BankBoard();
  Camera.Isp->FailTransfer = Failing;
  SetCurs.clear();
  Device.Descriptor = {};
  EXPECT_EQ(Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, FALSE, Key.Set),
            EFI_DEVICE_ERROR);
  // Sector 0's erase was the one refused: no bank was touched after it.
  EXPECT_TRUE(std::equal(Before.begin() + 0x1000, Before.end(), Camera.Isp->Flash + 0x1000));
}

TEST_F(CameraFaultsTest, RegionLayoutsThatDoNotPairAreRefusedBeforeAWrite)
{
  Camera.Isp->Registers[0x20D9] = 0x80;
  UINT8 *Header = Camera.Isp->Flash + 0x7000;
  struct Row {
    const char *Name;
    std::array<UINT8, 3> Flash;  ///< sector 7: two header bytes and the region selector
    std::vector<std::pair<UINTN, const char *>> Marks;
  };
  const Row Rows[] = {
    {"dual-region image on a single-image flash", {0x00, 0x00, 0}, {{0x100, "DZ"}}},
    {"single image on a header-only flash", {'C', 'Y', 0}, {{0x100, "CY"}}},
    {"header-only image on a dual-region flash", {'C', 'Y', 1}, {{0x100, "CY"}, {0x7000, "CY"}}},
    {"image without a region header", {'C', 'Y', 1}, {}},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(Case.Name);
    Header[0] = Case.Flash[0];
    Header[1] = Case.Flash[1];
    Header[0x41] = Case.Flash[2];
    Header[0x6B] = 1;
    PutBe32(Header + 0x64, 0x8000);
    std::vector<UINT8> Image(0x9000, 0x77);
    for (const auto &[Offset, Text] : Case.Marks) {
      Image[Offset] = static_cast<UINT8>(Text[0]);
      Image[Offset + 1] = static_cast<UINT8>(Text[1]);
    }
    SetCurs.clear();
    EXPECT_EQ(Camera::UpdateDualRegionImage(&Device, Zr::MutableByteView(Image.data(), Image.size()), nullptr),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(Erases(), 0u);
  }
}

TEST_F(CameraFaultsTest, ABootBlockLongerThanItsImageIsRefusedBeforeAWrite)
{
  // A newer boot block announced up to 0x1000 by an image of 0x400 bytes.
  BankBoard();
  std::vector<UINT8> Image(0x400 + 160, 0x5C);
  std::copy(Camera.Isp->Flash, Camera.Isp->Flash + 100, Image.begin());
  PutBe32(&Image[2], 6);
  Image[7] = 0xFF;
  PutBe32(&Image[16], 0x1000);
  std::vector<UINT8> Before(Camera.Isp->Flash, Camera.Isp->Flash + ZR_CAMERA_FLASH_SIZE);
  CameraTest::SignerKey Key;
  for (BOOLEAN Restart : {FALSE, TRUE}) {
    SCOPED_TRACE(Restart ? "with restart" : "without restart");
    Camera.Isp->Restarts = 0;
    SetCurs.clear();
    EXPECT_EQ(Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, Restart, Key.Set),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(Erases(), 0u);
    EXPECT_TRUE(std::equal(Before.begin(), Before.end(), Camera.Isp->Flash));
    // A refusal before the hand-over ends like any other: restarted on request.
    EXPECT_EQ(Camera.Isp->Restarts, Restart ? 1u : 0u);
  }
}

TEST_F(CameraFaultsTest, ABankUpdateShortOfMemoryNeverFallsBackToOnePass)
{
  BankBoard();
  std::vector<UINT8> Image = BankImage();
  CameraTest::SignerKey Key;
  std::vector<UINT8> Before(Camera.Isp->Flash, Camera.Isp->Flash + ZR_CAMERA_FLASH_SIZE);
  auto Run = [&](UINT64 Refused) {
    Zr::Board::CameraIspReset(*Camera.Isp);
    std::copy(Before.begin(), Before.end(), Camera.Isp->Flash);
    BankBoard();
    Device.Descriptor = {};
    Fw().FailAllocation(Refused);
    return Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, FALSE, Key.Set);
  };
  UINT64 Start = Fw().AllocationAttempts();
  ASSERT_EQ(Run(0), EFI_SUCCESS);
  UINT64 Allocations = Fw().AllocationAttempts() - Start;
  std::vector<UINT8> Updated(Camera.Isp->Flash, Camera.Isp->Flash + ZR_CAMERA_FLASH_SIZE);
  for (UINT64 Refused = 1; Refused <= Allocations; Refused++) {
    SCOPED_TRACE(Refused);
    EFI_STATUS Status = Run(Refused);
    std::vector<UINT8> After(Camera.Isp->Flash, Camera.Isp->Flash + ZR_CAMERA_FLASH_SIZE);
    if (EFI_ERROR(Status)) {
      // The running bank and everything before the target bank stay.
      EXPECT_TRUE(std::equal(Before.begin() + 0x1000, Before.begin() + 0x40000, After.begin() + 0x1000));
    } else {
      EXPECT_TRUE(After == Updated) << "success reported for a flash that is not the bank update";
    }
  }
}

TEST_F(CameraFaultsTest, AOnePassWriteShortOfMemoryStillRestartsTheIsp)
{
  // Family p on a single-image flash: put into update mode, then written in one pass.
  auto Board = [&] {
    auto &Isp = *Camera.Isp;
    Zr::Board::CameraIspReset(Isp);
    Isp.Registers[0x209E] = 0x3E;
    Isp.Registers[0x20A1] = 0x80;
    Isp.Registers[0x209F] = 1;
    Isp.JedecId[0] = 0xEF;
    Isp.JedecId[1] = 0x30;
    Isp.JedecId[2] = 0x12;
    Isp.StatusRegister = 0x1C;
    Isp.Flash[0] = 0x00;
  };
  std::vector<UINT8> Image(0x6000 + 160, 0x3C);
  Image[0x100] = 0x95;
  Image[0x101] = 0x27;
  std::fill(Image.begin() + 0x124, Image.begin() + 0x128, 0xFF);
  PutBe32(&Image[0x12C], 0);
  CameraTest::SignerKey Key;
  Board();
  UINT64 Start = Fw().AllocationAttempts();
  ASSERT_EQ(Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, FALSE, Key.Set),
            EFI_SUCCESS);
  UINT64 Allocations = Fw().AllocationAttempts() - Start;
  ASSERT_GT(Allocations, 0u);
  for (UINT64 Refused = 1; Refused <= Allocations; Refused++) {
    SCOPED_TRACE(Refused);
    Board();
    Fw().FailAllocation(Refused);
    EXPECT_TRUE(
      EFI_ERROR(Camera::FlashCameraImage(&Device, Zr::ByteView(Image.data(), Image.size()), nullptr, FALSE, Key.Set)));
    EXPECT_EQ(Camera.Isp->Restarts, 1u) << "the ISP is left in update mode";
  }
}

TEST_F(CameraFaultsTest, RegionHeadersPointingOutsideTheFlashAreRefused)
{
  auto &Isp = *Camera.Isp;
  Isp.Registers[0x20D9] = 0x80;
  UINT8 *Header = Isp.Flash + 0x7000;
  Header[0] = 'C';
  Header[1] = 'Y';
  Header[0x41] = 1;
  Header[0x6B] = 1;
  std::vector<UINT8> Image(0x6000, 0x77);
  Image[0x100] = 'D';
  Image[0x101] = 'Z';
  for (UINT32 Start : {0x7F000u, 0x90000u, 0x1000u}) {
    SCOPED_TRACE(Start);
    PutBe32(Header + 0x64, Start);
    SetCurs.clear();
    std::vector<UINT8> Copy = Image;
    EXPECT_EQ(Camera::UpdateDualRegionImage(&Device, Zr::MutableByteView(Copy.data(), Copy.size()), nullptr),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(Erases(), 0u);
  }
  // A calibration pointer beyond the flash ends the update before a write.
  PutBe32(Header + 0x64, 0x8000);
  Header[0x65] = 0x7F;
  Header[0x66] = 0xF0;
  Header[0x67] = 0x00;
  SetCurs.clear();
  std::vector<UINT8> Copy = Image;
  Copy[0x3C00] = 'x';
  EXPECT_TRUE(
    EFI_ERROR(Camera::UpdateDualRegionImage(&Device, Zr::MutableByteView(Copy.data(), Copy.size()), nullptr)));
  EXPECT_EQ(Erases(), 0u);
}

}  // namespace
