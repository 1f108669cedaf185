/** @file
  The camera ISP model: extension-unit controls, ISP registers, the SPI
  engine's command exchange and a NOR flash.
**/

#include <BoardModel/CameraIsp.h>

namespace Zr::Board {

namespace {

constexpr UINT8 kGetLen = 0x85;
constexpr UINT8 kGetCur = 0x81;
constexpr UINT8 kSetCur = 0x01;
constexpr UINT8 kGetDescriptor = 0x06;

constexpr UINT16 kRegSpiData = 0x2C24;
constexpr UINT16 kRegSpiControl = 0x2C25;
constexpr UINT16 kRegUpdateMode = 0x20D8;
constexpr UINT16 kRegFlashAccess = 0x041D;
constexpr UINT16 kRegBankBusy = 0x6000;
constexpr UINT8 kProtectBits = 0x7C;

VOID Fill(UINT8 *Bytes, UINTN Length, UINT8 Value)
{
  for (UINTN Index = 0; Index < Length; Index++) {
    Bytes[Index] = Value;
  }
}

VOID Copy(UINT8 *To, const UINT8 *From, UINTN Length)
{
  for (UINTN Index = 0; Index < Length; Index++) {
    To[Index] = From[Index];
  }
}

UINT16 LengthOf(const CameraIspState &Isp, UINT8 Selector)
{
  switch (Selector) {
  case 0x02: return 2;
  case 0x03:
  case 0x07:
  case 0x08:
  case 0x09:
  case 0x10: return 1;
  case 0x0D:
  case 0x0E:
  case 0x1A:
  case 0x1B: return 4;
  case 0x0F: return Isp.Chunk;
  case 0x17: return 3;
  case 0x1F: return 32;
  default: return 0;
  }
}

UINT32 Le32(const UINT8 *Bytes)
{
  return Bytes[0] | (Bytes[1] << 8) | (Bytes[2] << 16) | (static_cast<UINT32>(Bytes[3]) << 24);
}

BOOLEAN Protected(const CameraIspState &Isp)
{
  return (Isp.StatusRegister & kProtectBits) != 0;
}

const UINT8 *IdFor(const CameraIspState &Isp, UINT8 Command)
{
  switch (Command) {
  case 0x9F: return Isp.JedecId;
  case 0x90: return Isp.ManufacturerId;
  case 0xAB: return Isp.ElectronicId;
  default: return nullptr;
  }
}

/// A loaded SPI command runs: ids, write enable, write status.
VOID RunSpiCommand(CameraIspState &Isp)
{
  Isp.SpiOutLength = 0;
  Isp.SpiOutNext = 0;
  Isp.SpiBusyLeft = Isp.SpiBusyReads;
  if (Isp.SpiInLength == 0) {
    return;
  }
  UINT8 Command = Isp.SpiIn[0];
  if (const UINT8 *Id = IdFor(Isp, Command)) {
    Copy(Isp.SpiOut, Id, 3);
    Isp.SpiOutLength = 3;
  } else if (Command == 0x06) {
    Isp.WriteEnabled = 1;
  } else if ((Command == 0x01) && Isp.WriteEnabled && (Isp.SpiInLength >= 2)) {
    Isp.StatusRegister = Isp.SpiIn[1];
    Isp.WriteEnabled = 0;
  }
  Isp.SpiInLength = 0;
}

VOID WriteRegister(CameraIspState &Isp, UINT16 Address, UINT8 Value)
{
  switch (Address) {
  case kRegSpiControl:
    if (Value == 0x10) {
      Isp.SpiInLength = 0;
    } else if (Value == 0x01) {
      RunSpiCommand(Isp);
    }
    Isp.Registers[Address] = Value & 0x7F;
    return;
  case kRegSpiData:
    if (Isp.SpiInLength < ZR_CAMERA_SPI_BUFFER) {
      Isp.SpiIn[Isp.SpiInLength++] = Value;
    }
    return;
  case kRegUpdateMode:
    Isp.UpdateModeWrites++;
    Isp.LastUpdateMode = Value;
    if (Value == 0xA5) {
      Isp.Restarts++;
    }
    Isp.Registers[Address] = Value;
    return;
  case kRegBankBusy:
    Isp.BankBusyLeft = (Value == 0) ? Isp.BankBusyReads : 0;
    Isp.Registers[Address] = Value;
    return;
  default: Isp.Registers[Address] = Value; return;
  }
}

UINT8 ReadRegister(CameraIspState &Isp, UINT16 Address)
{
  switch (Address) {
  case kRegSpiData: return (Isp.SpiOutNext < Isp.SpiOutLength) ? Isp.SpiOut[Isp.SpiOutNext++] : 0xFF;
  case kRegSpiControl:
    if (Isp.BusyStuck) {
      return 0x80;
    }
    if (Isp.SpiBusyLeft != 0) {
      Isp.SpiBusyLeft--;
      return 0x80;
    }
    return Isp.Registers[Address];
  case kRegBankBusy:
    if (Isp.BusyStuck) {
      return 1;
    }
    if (Isp.Registers[Address] == 0) {
      if (Isp.BankBusyLeft != 0) {
        Isp.BankBusyLeft--;
        return 1;
      }
      return 0;
    }
    return Isp.Registers[Address];
  default: return Isp.Registers[Address];
  }
}

BOOLEAN FlashUsable(const CameraIspState &Isp)
{
  return !Isp.NeedsFlashAccess || (Isp.Registers[kRegFlashAccess] == 1);
}

BOOLEAN SetControl(CameraIspState &Isp, UINT8 Selector, const UINT8 *Data, UINT16 Length)
{
  switch (Selector) {
  case 0x02: Isp.RegisterAddress = static_cast<UINT16>(Data[0] | (Data[1] << 8)); return TRUE;
  case 0x03: WriteRegister(Isp, Isp.RegisterAddress, Data[0]); return TRUE;
  case 0x07: Isp.OpcodeIndex = Data[0]; return Data[0] < sizeof Isp.Opcodes;
  case 0x08:
    if (Isp.OpcodeIndex >= sizeof Isp.Opcodes) {
      return FALSE;
    }
    Isp.Opcodes[Isp.OpcodeIndex] = Data[0];
    return TRUE;
  case 0x09: Isp.PlainErase = Data[0]; return TRUE;
  case 0x10: Isp.OpcodeMode = Data[0]; return TRUE;
  case 0x0D: {
    UINT32 Address = Le32(Data);
    if (!FlashUsable(Isp) || (Address >= ZR_CAMERA_FLASH_SIZE) || ((Address % ZR_CAMERA_SECTOR_SIZE) != 0)) {
      return FALSE;
    }
    if (Protected(Isp) || (Isp.NeedsPlainEraseFlag && (Isp.PlainErase != 1))) {
      Isp.ErasesRefused++;  // a protected NOR flash ignores the command
      return TRUE;
    }
    Fill(Isp.Flash + Address, ZR_CAMERA_SECTOR_SIZE, 0xFF);
    return TRUE;
  }
  case 0x0E: Isp.FlashAddress = Le32(Data); return TRUE;
  case 0x0F:
    if (!FlashUsable(Isp) || (Isp.FlashAddress + static_cast<UINT64>(Length) > ZR_CAMERA_FLASH_SIZE)) {
      return FALSE;
    }
    if (Protected(Isp)) {
      Isp.ProgramsWhileProtected++;
      return TRUE;
    }
    for (UINT16 Index = 0; Index < Length; Index++) {
      Isp.Flash[Isp.FlashAddress + Index] &= Data[Index];  // programming only clears bits
    }
    return TRUE;
  case 0x1A: Isp.MemoryAddress = Le32(Data); return TRUE;
  case 0x1F:
    Copy(Isp.Digest, Data, 32);
    Isp.DigestSet = 1;
    return TRUE;
  default: return FALSE;
  }
}

BOOLEAN GetControl(CameraIspState &Isp, UINT8 Selector, UINT8 *Data, UINT16 Length)
{
  switch (Selector) {
  case 0x03: Data[0] = ReadRegister(Isp, Isp.RegisterAddress); return TRUE;
  case 0x0F:
    if (!FlashUsable(Isp) || (Isp.FlashAddress + static_cast<UINT64>(Length) > ZR_CAMERA_FLASH_SIZE)) {
      return FALSE;
    }
    Copy(Data, Isp.Flash + Isp.FlashAddress, Length);
    return TRUE;
  case 0x17: {
    const UINT8 *Id = (Isp.OpcodeIndex == 13) ? IdFor(Isp, Isp.Opcodes[13]) : nullptr;
    if (Id == nullptr) {
      return FALSE;
    }
    Copy(Data, Id, 3);
    return TRUE;
  }
  case 0x1B:
    if (Isp.MemoryAddress == 0x806000) {
      Copy(Data, Isp.MemoryMarker, 4);
    } else {
      Fill(Data, 4, 0);
    }
    return TRUE;
  default: return FALSE;
  }
}

}  // namespace

VOID CameraIspReset(CameraIspState &Isp)
{
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(&Isp);
  Fill(Bytes, sizeof Isp, 0);
  Fill(Isp.Flash, sizeof Isp.Flash, 0xFF);
  Isp.UnitIndex = 0x0300;
  Isp.Chunk = 512;
  Isp.VendorId = 0x1BCF;
  Isp.ProductId = 0x2B8A;
  Isp.DeviceRelease = 0x0100;
}

BOOLEAN CameraIspControl(CameraIspState &Isp, UINT8 RequestType, UINT8 Request, UINT16 Value, UINT16 Index,
                         UINT16 Length, VOID *Data, UINTN DataLength)
{
  Isp.Transfers++;
  if ((Isp.FailTransfer != 0) && (Isp.Transfers == Isp.FailTransfer)) {
    return FALSE;
  }
  UINT8 *Bytes = static_cast<UINT8 *>(Data);
  if ((RequestType == 0x80) && (Request == kGetDescriptor) && (Value == 0x0100)) {
    UINT8 Descriptor[18] = {18,
                            1,
                            0x00,
                            0x02,
                            0xEF,
                            0x02,
                            0x01,
                            0x40,
                            static_cast<UINT8>(Isp.VendorId),
                            static_cast<UINT8>(Isp.VendorId >> 8),
                            static_cast<UINT8>(Isp.ProductId),
                            static_cast<UINT8>(Isp.ProductId >> 8),
                            static_cast<UINT8>(Isp.DeviceRelease),
                            static_cast<UINT8>(Isp.DeviceRelease >> 8),
                            1,
                            2,
                            0,
                            1};
    if ((Bytes == nullptr) || (DataLength < sizeof Descriptor)) {
      return FALSE;
    }
    Copy(Bytes, Descriptor, sizeof Descriptor);
    return TRUE;
  }
  UINT8 Selector = static_cast<UINT8>(Value >> 8);
  UINT16 Expected = LengthOf(Isp, Selector);
  if ((Index != Isp.UnitIndex) || (Expected == 0) || (Bytes == nullptr) || (DataLength < Length)) {
    return FALSE;
  }
  if ((RequestType == 0xA1) && (Request == kGetLen)) {
    if (Length != 2) {
      return FALSE;
    }
    Bytes[0] = static_cast<UINT8>(Expected);
    Bytes[1] = static_cast<UINT8>(Expected >> 8);
    return TRUE;
  }
  if (Length != Expected) {
    return FALSE;
  }
  if ((RequestType == 0xA1) && (Request == kGetCur)) {
    return GetControl(Isp, Selector, Bytes, Length);
  }
  if ((RequestType == 0x21) && (Request == kSetCur)) {
    return SetControl(Isp, Selector, Bytes, Length);
  }
  return FALSE;
}

}  // namespace Zr::Board
