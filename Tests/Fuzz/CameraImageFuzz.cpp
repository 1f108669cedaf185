/** @file
  Fuzz target of the camera's direct update: classification, identity and
  kind of an image, the bank-update plan against a flash table, and the
  whole flashing sequence of one ISP family against the NOR-flash model.

  Input layout: byte 0 picks the camera (family and flash layout), byte 1
  the chunk size; the rest is the image. The running bank of the banked
  camera must never change.
**/

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <BoardModel/CameraIsp.h>

#include "DualBankUpdate.h"
#include "FlashCore.h"

namespace {

using Zr::Board::CameraIspState;

EFI_STATUS EFIAPI Control(EFI_USB_IO_PROTOCOL *, EFI_USB_DEVICE_REQUEST *Request, EFI_USB_DATA_DIRECTION, UINT32,
                          VOID *Data, UINTN Length, UINT32 *Status);

CameraIspState *gIsp = nullptr;

EFI_STATUS EFIAPI Control(EFI_USB_IO_PROTOCOL *, EFI_USB_DEVICE_REQUEST *Request, EFI_USB_DATA_DIRECTION, UINT32,
                          VOID *Data, UINTN Length, UINT32 *Status)
{
  BOOLEAN Done = Zr::Board::CameraIspControl(*gIsp, Request->RequestType, Request->Request, Request->Value,
                                             Request->Index, Request->Length, Data, Length);
  *Status = Done ? EFI_USB_NOERROR : EFI_USB_ERR_STALL;
  return Done ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

void Be32(UINT8 *At, UINT32 Value)
{
  At[0] = static_cast<UINT8>(Value >> 24);
  At[1] = static_cast<UINT8>(Value >> 16);
  At[2] = static_cast<UINT8>(Value >> 8);
  At[3] = static_cast<UINT8>(Value);
}

/// Family registers and flash of camera Kind; TRUE when bank 0 runs at 0x10000.
bool Configure(CameraIspState &Isp, UINT8 Kind)
{
  static const UINT8 kCodes[] = {0xC0, 0xB0, 0x80, 0xD0, 0x0E, 0x0E, 0x00, 0x00};
  Kind %= sizeof kCodes;
  Isp.JedecId[0] = 0xC2;
  Isp.JedecId[1] = 0x20;
  Isp.JedecId[2] = 0x15;
  Isp.Registers[0x20FF] = kCodes[Kind];
  Isp.Registers[0x20DC] = 1;
  if (Kind == 5) {
    Isp.Registers[0x20D9] = 0x80;
    UINT8 *Header = Isp.Flash + 0x7000;
    Header[0] = 'C';
    Header[1] = 'Y';
    Header[0x41] = 1;
    Be32(Header + 0x64, 0x8000);
    Header[0x6B] = 1;
  }
  if (Kind >= 6) {
    Isp.Registers[0x209E] = 0x3E;
    Isp.Registers[0x20A1] = (Kind == 6) ? 0x80 : 0;
    Isp.Registers[0x209F] = 1;
    Isp.StatusRegister = 0x1C;
  }
  if (Kind == 7) {
    UINT8 *Table = Isp.Flash;
    Table[0] = 0x95;
    Table[1] = 0x28;
    Table[6] = 2;
    Table[7] = 0;
    Table[8] = 0xFF;
    Be32(Table + 12, 0x0200);
    Be32(Table + 16, 0x10000);
    Be32(Table + 20, 1);
    Be32(Table + 60, 0x40000);
    Be32(Table + 64, 1);
    for (UINT32 Offset = 0x10000; Offset < 0x40000; Offset++) {
      Isp.Flash[Offset] = static_cast<UINT8>(Offset * 7);
    }
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  if ((Size < 2) || (Size > 0x12000)) {
    return 0;
  }
  std::vector<UINT8> Image(Data + 2, Data + Size);
  Zr::ByteView View(Image.data(), Image.size());

  Camera::CameraImageIdentity Identity;
  (void)Camera::DetectCameraImageFormat(View);
  (void)Camera::ParseCameraImageHeader(View, &Identity);
  UINT8 Kind = 0;
  (void)Camera::GetCameraImageKind(View, View.Size(), &Kind);
  UINT64 Start = 0;
  (void)Camera::CheckCameraImageKind(View, &Start);
  Camera::DualBankPlan Plan;
  if (!EFI_ERROR(Camera::PlanDualBankUpdate(View, View.Sub(0, (View.Size() < 0x1000) ? View.Size() : 0x1000), &Plan))) {
    if ((Plan.BankStart < 0x1000) || (Plan.BankStart + static_cast<UINT64>(Plan.WriteLength) > 0x80000)) {
      __builtin_trap();
    }
  }

  static CameraIspState *Isp = new CameraIspState;
  Zr::Board::CameraIspReset(*Isp);
  static const UINT16 kChunks[] = {512, 256, 1024, 64};
  Isp->Chunk = kChunks[Data[1] % 4];
  bool Banked = Configure(*Isp, Data[0]);
  std::vector<UINT8> Running(Isp->Flash + 0x10000, Isp->Flash + 0x40000);
  gIsp = Isp;

  EFI_USB_IO_PROTOCOL UsbIo = {};
  UsbIo.UsbControlTransfer = Control;
  Camera::CameraIspDevice Device = {};
  Device.UsbIo = &UsbIo;
  Device.UnitIndex = 0x0300;
  Camera::CameraKeySet Key = {};
  Key.Bits = 256;
  UINT8 Modulus[32];
  memset(Modulus, 0xC5, sizeof Modulus);
  Camera::BigFromBytes(&Key.Modulus, Modulus, sizeof Modulus);
  Camera::BigFromBytes(&Key.MontgomeryFactor, Modulus, sizeof Modulus);
  Camera::BigFromBytes(&Key.RInverse, Modulus, sizeof Modulus);
  (void)Camera::FlashCameraImage(&Device, View, nullptr, FALSE, Key);
  if (Banked && (memcmp(Running.data(), Isp->Flash + 0x10000, Running.size()) != 0)) {
    __builtin_trap();  // the running bank was written
  }
  return 0;
}
