/** @file
  Every ISP family and flash layout flashed against the NOR-flash model,
  the flash compared with what it must hold afterwards: the image where it
  belongs, calibration kept, the first chunk written last and the running
  bank untouched. Then the same with each transfer failing in turn: a
  reported success always leaves the expected flash.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <array>
#include <functional>
#include <random>

#include "CameraUsbDevice.h"
#include "FlashCore.h"
#include "SignerKey.h"

namespace {

using Zr::Board::CameraIspState;
using Zr::Host::FirmwareTest;

constexpr size_t kFlash = ZR_CAMERA_FLASH_SIZE;

std::vector<UINT8> RandomBytes(size_t Size, unsigned Seed)
{
  std::mt19937 Random(Seed);
  std::vector<UINT8> Bytes(Size);
  for (auto &Byte : Bytes) {
    Byte = static_cast<UINT8>(Random());
  }
  return Bytes;
}

void PutBe32(UINT8 *At, UINT32 Value)
{
  At[0] = static_cast<UINT8>(Value >> 24);
  At[1] = static_cast<UINT8>(Value >> 16);
  At[2] = static_cast<UINT8>(Value >> 8);
  At[3] = static_cast<UINT8>(Value);
}

void SetId(UINT8 (&Id)[3], UINT8 A, UINT8 B, UINT8 C)
{
  Id[0] = A;
  Id[1] = B;
  Id[2] = C;
}

/// Sectors [0, Size rounded up) erased and Data written from Address.
void Written(std::vector<UINT8> &Flash, size_t Address, const std::vector<UINT8> &Data, size_t EraseFrom,
             size_t EraseTo)
{
  std::fill(Flash.begin() + EraseFrom, Flash.begin() + EraseTo, 0xFF);
  std::copy(Data.begin(), Data.end(), Flash.begin() + Address);
}

size_t SectorsEnd(size_t End)
{
  return (End + 0xFFF) & ~static_cast<size_t>(0xFFF);
}

struct FlashCase {
  const char *Name;
  std::function<void(CameraIspState &)> Board;
  std::vector<UINT8> Image;
  std::vector<UINT8> Expected;        ///< the whole flash after success
  size_t GuardFrom = 0, GuardTo = 0;  ///< never written, whatever fails
  BOOLEAN FirstChunkLast = FALSE;
  int BootChunkWrites = 1;    ///< 2 where a placeholder stands there meanwhile
  std::vector<UINT8> Digest;  ///< handed to the ISP, when one is
};

class CameraFlashTest : public FirmwareTest {
protected:
  CameraTest::CameraUsbDevice Camera;
  CameraTest::SignerKey Key;
  std::vector<UINT8> OldFlash = RandomBytes(kFlash, 99);
  std::vector<UINT32> Programs;

  static CameraFlashTest *Current;
  static EFI_STATUS EFIAPI Recording(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_REQUEST *Request,
                                     EFI_USB_DATA_DIRECTION Direction, UINT32 Timeout, VOID *Data, UINTN Length,
                                     UINT32 *Status)
  {
    UINT32 Address = Current->Camera.Isp->FlashAddress;
    EFI_STATUS Result = CameraTest::CameraUsbDevice::Control(This, Request, Direction, Timeout, Data, Length, Status);
    if (!EFI_ERROR(Result) && (Request->Request == 0x01) && ((Request->Value >> 8) == 0x0F)) {
      Current->Programs.push_back(Address);
    }
    return Result;
  }

  void SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    Camera.UsbIo.UsbControlTransfer = Recording;
    Camera.Install();
  }

  void Prepare(const FlashCase &Case)
  {
    Zr::Board::CameraIspReset(*Camera.Isp);
    std::copy(OldFlash.begin(), OldFlash.end(), Camera.Isp->Flash);
    Case.Board(*Camera.Isp);
    Programs.clear();
  }

  EFI_STATUS Flash(const FlashCase &Case)
  {
    Camera::CameraIspDevice Device = {};
    EFI_STATUS Status = Camera::FindCameraById(&Device, Camera.Isp->VendorId, Camera.Isp->ProductId);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    return Camera::FlashCameraImage(&Device, Zr::ByteView(Case.Image.data(), Case.Image.size()), nullptr, FALSE,
                                    Key.Set);
  }

  std::vector<UINT8> FlashNow() const { return std::vector<UINT8>(Camera.Isp->Flash, Camera.Isp->Flash + kFlash); }

  /// The cases: one per family and layout.
  std::vector<FlashCase> Cases();
};

CameraFlashTest *CameraFlashTest::Current = nullptr;

std::vector<FlashCase> CameraFlashTest::Cases()
{
  std::vector<FlashCase> List;
  auto Older = [](UINT8 Code, std::array<UINT8, 3> Id) {
    return [=](CameraIspState &Isp) {
      Isp.Registers[0x20FF] = Code;
      SetId(Isp.JedecId, Id[0], Id[1], Id[2]);
      Isp.NeedsPlainEraseFlag = 1;
    };
  };
  // Families j, k, m: boot byte 2 by command set; placeholder meanwhile.
  struct Older3 {
    const char *Name;
    UINT8 Code;
    std::array<UINT8, 3> Id;
    size_t PatchAt;
    UINT8 Value;
    BOOLEAN Guarded;
  };
  const Older3 OlderCases[] = {
    {"family k, flash set 2", 0xC0, {0x7F, 0x9D, 0x20}, 2, 0x02, TRUE},
    {"family j, flash set 0", 0xB0, {0xC2, 0x20, 0x15}, 2, 0x04, TRUE},
    {"family m, flash set 3", 0xD0, {0x1C, 0x31, 0x12}, 2, 0x09, TRUE},
    {"family h, flash set 3", 0x80, {0x1C, 0x31, 0x12}, 0x501F, 0x05, FALSE},
  };
  for (const Older3 &Row : OlderCases) {
    FlashCase Case;
    Case.Name = Row.Name;
    Case.Board = Older(Row.Code, Row.Id);
    Case.Image = RandomBytes(0x5400 + 37, Row.Code);
    std::vector<UINT8> Patched = Case.Image;
    Patched[Row.PatchAt] = Row.Value;
    Case.Expected = OldFlash;
    Written(Case.Expected, 0, Patched, 0, SectorsEnd(Patched.size()));
    Case.FirstChunkLast = TRUE;
    Case.BootChunkWrites = Row.Guarded ? 2 : 1;
    List.push_back(Case);
  }

  // Family n, single image: write protection cleared, placeholder, no patch.
  {
    FlashCase Case;
    Case.Name = "family n, single image";
    Case.Board = [](CameraIspState &Isp) {
      Isp.Registers[0x20FF] = 0x0E;
      Isp.Registers[0x20DC] = 1;
      SetId(Isp.JedecId, 0xC8, 0x40, 0x13);
      Isp.StatusRegister = 0x1C;
      Isp.NeedsFlashAccess = 1;
    };
    Case.Image = RandomBytes(0x3800, 5);
    Case.Image[0x100] = 'C';
    Case.Image[0x101] = 'Y';
    Case.Expected = OldFlash;
    Written(Case.Expected, 0, Case.Image, 0, SectorsEnd(Case.Image.size()));
    Case.FirstChunkLast = TRUE;
    Case.BootChunkWrites = 2;
    List.push_back(Case);
  }

  // Family n, dual region: the region named by the header in sector 7 takes
  // the image, the camera's calibration goes into it, the header is renewed.
  std::vector<UINT8> Header(0x1000, 0xFF);
  const UINT8 Head[] = {0x43, 0x59, 0x01, 0xA5};
  std::copy(std::begin(Head), std::end(Head), Header.begin());
  std::fill(Header.begin() + 4, Header.begin() + 0xCC, 0);
  Header[0x41] = 1;
  PutBe32(&Header[0x60], 1);
  PutBe32(&Header[0x64], 0x8000);
  PutBe32(&Header[0x68], 1);
  std::fill(Header.begin() + 0x6C, Header.begin() + 0x8C, 0x11);
  PutBe32(&Header[0xA0], 2);
  PutBe32(&Header[0xA4], 0x24800);
  PutBe32(&Header[0xA8], 1);
  std::fill(Header.begin() + 0xAC, Header.begin() + 0xCC, 0x22);
  auto RegionBoard = [Header](std::vector<UINT8> Calibration) {
    return [=](CameraIspState &Isp) {
      Isp.Registers[0x20FF] = 0x0E;
      Isp.Registers[0x20D9] = 0x80;
      Isp.Registers[0x20DD] = 3;  // the ISP re-enumerates: found again by path
      SetId(Isp.JedecId, 0xC8, 0x40, 0x13);
      Isp.StatusRegister = 0x1C;
      std::copy(Header.begin(), Header.end(), Isp.Flash + 0x7000);
      std::copy(Calibration.begin(), Calibration.end(), Isp.Flash + 0xB000);
    };
  };
  // The header after a successful write: the ISP's digests read back, the ids of the region written.
  auto RenewedHeader = [Header](std::array<UINT8, 6> Ids) {
    std::vector<UINT8> New = Header;
    std::fill(New.begin() + 0x6C, New.begin() + 0x8C, 0xFF);
    std::fill(New.begin() + 0xAC, New.begin() + 0xCC, 0xFF);
    std::copy(Ids.begin(), Ids.end(), New.begin() + 0x28);
    return New;
  };
  const UINT8 Descriptor[] = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40, 0xCF, 0x1B, 0x34, 0x12, 0x07, 0x03};
  {
    FlashCase Case;
    Case.Name = "family n, dual region";
    std::vector<UINT8> Calibration = RandomBytes(0x1000, 6);
    Calibration[0xC00] = '0';
    Calibration[0xC01] = 'd';
    Calibration[0xC02] = 'x';
    Case.Board = RegionBoard(Calibration);
    Case.Image = RandomBytes(0x6000, 7);
    Case.Image[0x100] = 'D';
    Case.Image[0x101] = 'Z';
    Case.Image[0x3C00] = 'x';
    Case.Image[0x3C01] = 'd';
    Case.Image[0x3C02] = '0';
    Case.Image[0xFA] = 0;
    std::copy(std::begin(Descriptor), std::end(Descriptor), Case.Image.begin() + 0x400);
    std::vector<UINT8> Carried = Case.Image;
    std::copy(Calibration.begin(), Calibration.begin() + 0x900, Carried.begin() + 0x3000);
    Carried[0x3C00] = '0';
    Carried[0x3C01] = 'd';
    Carried[0x3C02] = 'x';
    Case.Expected = OldFlash;
    std::copy(Header.begin(), Header.end(), Case.Expected.begin() + 0x7000);
    Written(Case.Expected, 0x8000, Carried, 0x8000, SectorsEnd(0x8000 + Carried.size()));
    Written(Case.Expected, 0x7000, RenewedHeader({0xCF, 0x1B, 0x34, 0x12, 0x07, 0x03}), 0x7000, 0x8000);
    List.push_back(Case);
  }

  // Family n, a dual image: only its part from the region's start is
  // written, and the header takes that part's ids, not its other half's.
  {
    FlashCase Case;
    Case.Name = "family n, dual image";
    Case.Board = RegionBoard({});
    Case.Image = RandomBytes(0xE000, 11);
    for (size_t At : {0x100, 0x7000}) {
      Case.Image[At] = 'C';
      Case.Image[At + 1] = 'Y';
    }
    Case.Image[0x8100] = 'D';
    Case.Image[0x8101] = 'Z';
    Case.Image[0xFA] = 1;
    Case.Image[0x80FA] = 1;
    std::copy(std::begin(Descriptor), std::end(Descriptor), Case.Image.begin() + 0x400);
    std::copy(std::begin(Descriptor), std::end(Descriptor), Case.Image.begin() + 0x8400);
    Case.Image[0x840A] = 0x99;  // the written part's product id
    std::vector<UINT8> Part(Case.Image.begin() + 0x8000, Case.Image.end());
    Case.Expected = OldFlash;
    std::copy(Header.begin(), Header.end(), Case.Expected.begin() + 0x7000);
    Written(Case.Expected, 0x8000, Part, 0x8000, SectorsEnd(0x8000 + Part.size()));
    Written(Case.Expected, 0x7000, RenewedHeader({0xCF, 0x1B, 0x99, 0x12, 0x07, 0x03}), 0x7000, 0x8000);
    List.push_back(Case);
  }

  // Family p, single-image flash: one pass with the integrity trailer.
  {
    FlashCase Case;
    Case.Name = "family p, one pass with trailer";
    Case.Board = [](CameraIspState &Isp) {
      Isp.Registers[0x209E] = 0x3E;
      Isp.Registers[0x20A1] = 0x80;
      Isp.Registers[0x209F] = 1;
      SetId(Isp.JedecId, 0xEF, 0x30, 0x12);
      Isp.StatusRegister = 0x1C;
      Isp.Flash[0] = 0x00;  // an old image, no bank table
    };
    std::vector<UINT8> Proper = RandomBytes(0x6000, 8);
    Proper[0] = 0x12;
    Proper[0x100] = 0x95;
    Proper[0x101] = 0x27;
    std::fill(Proper.begin() + 0x124, Proper.begin() + 0x128, 0xFF);
    PutBe32(&Proper[0x12C], 0);
    Case.Image = Proper;
    std::vector<UINT8> Trailer = RandomBytes(160, 9);
    Case.Image.insert(Case.Image.end(), Trailer.begin(), Trailer.end());
    std::vector<UINT8> Final = Proper;
    PutBe32(&Final[0x120], 0x7000);
    PutBe32(&Final[0x124], static_cast<UINT32>((Proper.size() + 6) | 0x800000));
    PutBe32(&Final[0x12C], static_cast<UINT32>(Proper.size()));
    std::array<UINT8, 32> Sha = CameraTest::OpenSslSha256(Final.data(), Final.size());
    const char Prefix[] = "PREFIX";
    Final.insert(Final.end(), Prefix, Prefix + 6);
    UINT8 Words[12] = {};
    PutBe32(Words, 1);
    PutBe32(Words + 8, 1);
    Final.insert(Final.end(), Words, Words + 12);
    Final.insert(Final.end(), Sha.begin(), Sha.end());
    Case.Expected = OldFlash;
    Case.Expected[0] = 0x00;
    Written(Case.Expected, 0, Final, 0, SectorsEnd(Final.size()));
    Case.FirstChunkLast = TRUE;
    List.push_back(Case);
  }

  // Family q, bank table in sector 0: the bank after the running one takes
  // the image; the running bank stays as it is.
  {
    FlashCase Case;
    Case.Name = "family q, bank update";
    std::vector<UINT8> Table(100, 0);
    Table[0] = 0x95;
    Table[1] = 0x28;
    PutBe32(&Table[2], 5);
    Table[6] = 2;
    Table[7] = 0;
    Table[8] = 0xFF;
    PutBe32(&Table[12], 0x0200);
    PutBe32(&Table[16], 0x10000);
    PutBe32(&Table[20], 1);
    PutBe32(&Table[56], 0x0100);
    PutBe32(&Table[60], 0x40000);
    PutBe32(&Table[64], 1);
    Case.Board = [=](CameraIspState &Isp) {
      Isp.Registers[0x209E] = 0x3E;
      Isp.Registers[0x209F] = 0;
      SetId(Isp.JedecId, 0xC2, 0x20, 0x15);
      Isp.StatusRegister = 0x1C;
      Isp.BankBusyReads = 3;
      std::copy(Table.begin(), Table.end(), Isp.Flash);
    };
    std::vector<UINT8> Proper = RandomBytes(0x9000, 10);
    std::copy(Table.begin(), Table.end(), Proper.begin());
    Proper[7] = 0xFF;
    Proper[9] = 0xAB;
    Proper[10] = 0xCD;
    Proper[11] = 0x00;
    PutBe32(&Proper[0x3128], 0x6000);
    PutBe32(&Proper[0x312C], 0);
    PutBe32(&Proper[0x3130], 0x0300);
    PutBe32(&Proper[0x3134], 0);
    std::array<UINT8, 32> Digest = CameraTest::OpenSslSha256(Proper.data() + 0x3000, 0x6000);
    Case.Digest.assign(Digest.begin(), Digest.end());
    Case.Image = Proper;
    std::vector<UINT8> Trailer = Key.Trailer(Digest);
    Case.Image.insert(Case.Image.end(), Trailer.begin(), Trailer.end());
    Case.Expected = OldFlash;
    std::copy(Table.begin(), Table.end(), Case.Expected.begin());
    std::vector<UINT8> Bank(Proper.begin() + 0x3000, Proper.end());
    Written(Case.Expected, 0x40000, Bank, 0x40000, 0x47000);
    std::vector<UINT8> NewTable = Table;
    NewTable[7] = 0xFF;
    NewTable[8] = 0;
    NewTable[9] = 0xAB;
    NewTable[10] = 0xCD;
    PutBe32(&NewTable[56], 0x0300);
    std::copy(NewTable.begin(), NewTable.end(), Case.Expected.begin());
    Case.GuardFrom = 0x10000;
    Case.GuardTo = 0x40000;
    List.push_back(Case);
  }
  return List;
}

TEST_F(CameraFlashTest, EveryFamilyAndLayoutLeavesTheExpectedFlash)
{
  for (const FlashCase &Case : Cases()) {
    SCOPED_TRACE(Case.Name);
    Prepare(Case);
    ASSERT_EQ(Flash(Case), EFI_SUCCESS);
    std::vector<UINT8> After = FlashNow();
    for (size_t Offset = 0; Offset < kFlash; Offset++) {
      if (After[Offset] != Case.Expected[Offset]) {
        FAIL() << "flash differs at 0x" << std::hex << Offset << ": 0x" << int(After[Offset]) << " instead of 0x"
               << int(Case.Expected[Offset]);
      }
    }
    if (Case.FirstChunkLast) {
      ASSERT_FALSE(Programs.empty());
      EXPECT_EQ(Programs.back(), 0u) << "the boot chunk is written last";
      EXPECT_EQ(std::count(Programs.begin(), Programs.end(), 0u), Case.BootChunkWrites);
    }
    if (!Case.Digest.empty()) {
      EXPECT_TRUE(Camera.Isp->DigestSet);
      EXPECT_EQ(std::vector<UINT8>(Camera.Isp->Digest, Camera.Isp->Digest + 32), Case.Digest);
    }
    EXPECT_EQ(Camera.Isp->ProgramsWhileProtected, 0u);
  }
}

TEST_F(CameraFlashTest, AFailingTransferNeverEndsInSuccessWithAWrongFlash)
{
  for (const FlashCase &Case : Cases()) {
    SCOPED_TRACE(Case.Name);
    Prepare(Case);
    ASSERT_EQ(Flash(Case), EFI_SUCCESS);
    UINT32 Transfers = Camera.Isp->Transfers;
    UINT32 Successes = 0;
    for (UINT32 Failing = 1; Failing <= Transfers; Failing++) {
      Prepare(Case);
      Camera.Isp->FailTransfer = Failing;
      EFI_STATUS Status = Flash(Case);
      std::vector<UINT8> After = FlashNow();
      if (!EFI_ERROR(Status)) {
        Successes++;
        ASSERT_TRUE(After == Case.Expected) << "success reported with transfer " << Failing << " failing";
      }
      if (Case.GuardTo != 0) {
        ASSERT_TRUE(
          std::equal(After.begin() + Case.GuardFrom, After.begin() + Case.GuardTo, OldFlash.begin() + Case.GuardFrom))
          << "running bank written with transfer " << Failing << " failing";
      }
    }
    EXPECT_LT(Successes, Transfers);
  }
}

}  // namespace
