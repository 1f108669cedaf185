/** @file
  SPI-flash identification, command sets, write protection and ISP restart,
  all through the ISP's registers and extension-unit controls.
**/

#include "SpiFlash.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace Camera {

namespace {

struct FlashIdRow {
  UINT8 Id[3];
  UINT8 Type;
};

constexpr FlashIdRow kJedecIds[] = {
  {{0x00, 0x62, 0x06}, 0x21}, {{0x0B, 0x40, 0x11}, 0x30}, {{0x1C, 0x30, 0x13}, 0x48}, {{0x1C, 0x30, 0x14}, 0x39},
  {{0x1C, 0x31, 0x10}, 0x44}, {{0x1C, 0x31, 0x11}, 0x46}, {{0x1C, 0x31, 0x12}, 0x47}, {{0x1C, 0x31, 0x13}, 0x45},
  {{0x1F, 0x65, 0x00}, 0x43}, {{0x51, 0x40, 0x11}, 0x06}, {{0x5E, 0x60, 0x14}, 0x36}, {{0x68, 0x40, 0x10}, 0x32},
  {{0x68, 0x40, 0x11}, 0x33}, {{0x68, 0x40, 0x13}, 0x24}, {{0x7F, 0x9D, 0x20}, 0x40}, {{0x7F, 0x9D, 0x2F}, 0x41},
  {{0x7F, 0x9D, 0x44}, 0x1B}, {{0x7F, 0x9D, 0x54}, 0x1A}, {{0x85, 0x40, 0x12}, 0x28}, {{0x85, 0x60, 0x10}, 0x17},
  {{0x85, 0x60, 0x11}, 0x18}, {{0x85, 0x60, 0x13}, 0x15}, {{0x85, 0x60, 0x14}, 0x37}, {{0xA1, 0x28, 0x12}, 0x2B},
  {{0xA1, 0x28, 0x13}, 0x29}, {{0xA1, 0x31, 0x10}, 0x03}, {{0xA1, 0x31, 0x11}, 0x04}, {{0xA1, 0x40, 0x13}, 0x2A},
  {{0xBA, 0x20, 0x13}, 0x12}, {{0xC2, 0x20, 0x10}, 0x3B}, {{0xC2, 0x20, 0x11}, 0x07}, {{0xC2, 0x20, 0x12}, 0x26},
  {{0xC2, 0x20, 0x13}, 0x19}, {{0xC2, 0x20, 0x14}, 0x14}, {{0xC2, 0x20, 0x15}, 0x0D}, {{0xC2, 0x20, 0x17}, 0x35},
  {{0xC2, 0x22, 0x10}, 0x3D}, {{0xC2, 0x22, 0x11}, 0x3C}, {{0xC2, 0x23, 0x12}, 0x2C}, {{0xC2, 0x23, 0x13}, 0x3A},
  {{0xC2, 0x23, 0x14}, 0x34}, {{0xC2, 0x25, 0x36}, 0x2F}, {{0xC4, 0xD9, 0x20}, 0x08}, {{0xC8, 0x40, 0x10}, 0x02},
  {{0xC8, 0x40, 0x11}, 0x0E}, {{0xC8, 0x40, 0x12}, 0x20}, {{0xC8, 0x40, 0x13}, 0x13}, {{0xC8, 0x40, 0x14}, 0x38},
  {{0xC8, 0x40, 0x15}, 0x1F}, {{0xC8, 0x60, 0x14}, 0x1D}, {{0xC8, 0x60, 0x18}, 0x1C}, {{0xE0, 0x40, 0x13}, 0x22},
  {{0xEF, 0x30, 0x10}, 0x0A}, {{0xEF, 0x30, 0x11}, 0x11}, {{0xEF, 0x30, 0x12}, 0x2E}, {{0xEF, 0x30, 0x13}, 0x2D},
  {{0xEF, 0x40, 0x14}, 0x16}, {{0xEF, 0x50, 0x14}, 0x1E},
};

constexpr FlashIdRow kManufacturerIds[] = {
  {{0x1C, 0x05, 0x1C}, 0x44}, {{0x42, 0x05, 0xC2}, 0x49}, {{0x51, 0x05, 0x51}, 0x05}, {{0x51, 0x10, 0x51}, 0x06},
  {{0x5E, 0x14, 0x5E}, 0x0C}, {{0x9D, 0x02, 0x7F}, 0x41}, {{0x9D, 0x05, 0x7F}, 0x40}, {{0x9D, 0x05, 0xC4}, 0x08},
  {{0xA1, 0x05, 0xA1}, 0x03}, {{0xBA, 0x14, 0xBA}, 0x0D}, {{0xBF, 0x48, 0xBF}, 0x3F}, {{0xC2, 0x05, 0xC2}, 0x01},
  {{0xC2, 0x10, 0xC2}, 0x07}, {{0xC2, 0x12, 0xC2}, 0x0B}, {{0xC8, 0x05, 0xC8}, 0x02}, {{0xC8, 0x10, 0xC8}, 0x0E},
  {{0xE0, 0x05, 0xE0}, 0x0F}, {{0xEF, 0x05, 0xEF}, 0x0A}, {{0xEF, 0x10, 0xEF}, 0x11}, {{0xEF, 0x11, 0xEF}, 0x2E},
  {{0xEF, 0x12, 0xEF}, 0x2D},
};

constexpr FlashIdRow kElectronicIds[] = {
  {{0x9D, 0x7B, 0x7F}, 0x42},
};

/// Answers every command with this id.
constexpr UINT8 kUniversalId[3] = {0x30, 0x64, 0x78};
constexpr UINT8 kUniversalType = 0x4A;

constexpr UINT8 kOpcodeSets[][13] = {
  {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00},
  {0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01},
  {0x03, 0x0B, 0x05, 0x06, 0x04, 0xD7, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00},
  {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00},
  {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00},
  {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00},
  {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x02},
};

/// Flash types whose status register takes two bytes.
constexpr UINT8 kTwoByteStatusTypes[] = {0x02, 0x18, 0x1C, 0x1D, 0x1E, 0x1F, 0x2A, 0x2B, 0x37, 0x38};

constexpr UINT8 kSpiStart = 0x10;
constexpr UINT8 kSpiRun = 0x01;
constexpr UINT8 kSpiBusy = 0x80;
constexpr UINT8 kRawCommandSlot = 13;
constexpr UINTN kSpiIdlePollUs = 20'000;
constexpr UINTN kSpiIdleMaxPolls = 250;

BOOLEAN SameId(CONST UINT8 A[3], CONST UINT8 B[3])
{
  return (A[0] == B[0]) && (A[1] == B[1]) && (A[2] == B[2]);
}

BOOLEAN IsBlankId(CONST UINT8 Id[3])
{
  return ((Id[0] | Id[1] | Id[2]) == 0) || ((Id[0] & Id[1] & Id[2]) == 0xFF);
}

template <UINTN N>
UINT8 Lookup(const FlashIdRow (&Rows)[N], CONST UINT8 Id[3])
{
  for (const FlashIdRow &Row : Rows) {
    if (SameId(Row.Id, Id)) {
      return Row.Type;
    }
  }
  return 0;
}

}  // namespace

UINT8 IdentifySpiFlash(CONST UINT8 Id[3], UINT8 Command)
{
  if (SameId(Id, kUniversalId)) {
    return kUniversalType;
  }
  switch (Command) {
  case kSpiIdJedec: return Lookup(kJedecIds, Id);
  case kSpiIdManufacturer: return Lookup(kManufacturerIds, Id);
  case kSpiIdElectronic: return Lookup(kElectronicIds, Id);
  default: return 0;
  }
}

UINT8 SpiOpcodeSetForType(UINT8 Type)
{
  if ((Type >= 0x3B) && (Type <= 0x3E)) {
    return 6;
  }
  if (Type == 0x3F) {
    return 1;
  }
  if ((Type >= 0x40) && (Type <= 0x42)) {
    return 2;
  }
  if (Type == 0x43) {
    return 5;
  }
  if ((Type >= 0x44) && (Type <= 0x48)) {
    return 3;
  }
  if (Type == 0x49) {
    return 4;
  }
  if (Type == kUniversalType) {
    return 10;
  }
  return 0;
}

CONST UINT8 *SpiOpcodeSet(UINT8 Set)
{
  return kOpcodeSets[(Set >= 1) && (Set <= 6) ? Set : 0];
}

EFI_STATUS LoadSpiOpcodeSet(const CameraIspDevice &Device, UINT8 Set)
{
  CONST UINT8 *Bytes = SpiOpcodeSet(Set);
  for (UINT8 Slot = 1; Slot <= 12; Slot++) {
    EFI_STATUS Status = XuSetCur(Device, kSelOpcodeIndex, &Slot, 1);
    if (!EFI_ERROR(Status)) {
      Status = XuSetCur(Device, kSelOpcodeValue, &Bytes[Slot - 1], 1);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  EFI_STATUS Status = XuSetCur(Device, kSelOpcodeMode, &Bytes[12], 1);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT16 Chunk = 0;
  return XuGetLen(Device, kSelFlashData, &Chunk);
}

EFI_STATUS WaitIspSpiIdle(const CameraIspDevice &Device)
{
  for (UINTN Poll = 0; Poll < kSpiIdleMaxPolls; Poll++) {
    UINT8 Control = kSpiBusy;
    EFI_STATUS Status = ReadIspRegister(Device, kRegSpiControl, &Control);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    gBS->Stall(kSpiIdlePollUs);
    if ((Control & kSpiBusy) == 0) {
      return EFI_SUCCESS;
    }
  }
  return EFI_TIMEOUT;
}

namespace {

struct RegisterWrite {
  UINT16 Address;
  UINT8 Value;
};

template <UINTN N>
EFI_STATUS WriteSequence(const CameraIspDevice &Device, const RegisterWrite (&Writes)[N])
{
  for (const RegisterWrite &Write : Writes) {
    EFI_STATUS Status = WriteIspRegister(Device, Write.Address, Write.Value);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ReadSpiFlashIdByRegisters(const CameraIspDevice &Device, UINT8 Id[3])
{
  constexpr UINT8 kCommands[] = {kSpiIdJedec, kSpiIdManufacturer, kSpiIdElectronic};
  for (UINT8 Command : kCommands) {
    const RegisterWrite Writes[] = {{kRegSpiControl, kSpiStart}, {kRegSpiData, Command}, {kRegSpiParam26, 3},
                                    {kRegSpiParam27, 0},         {kRegSpiParam2A, 0},    {kRegSpiControl, kSpiRun}};
    EFI_STATUS Status = WriteSequence(Device, Writes);
    if (!EFI_ERROR(Status)) {
      Status = WaitIspSpiIdle(Device);
    }
    for (UINTN Index = 0; !EFI_ERROR(Status) && (Index < 3); Index++) {
      Status = ReadIspRegister(Device, kRegSpiData, &Id[Index]);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (!IsBlankId(Id)) {
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS ReadSpiFlashId(const CameraIspDevice &Device, UINT8 Command, UINT8 Id[3])
{
  UINT8 Marker = 0;
  EFI_STATUS Status = ReadIspRegister(Device, kRegLineMarker, &Marker);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Marker == 0x3E) {
    return ReadSpiFlashIdByRegisters(Device, Id);
  }
  UINT8 Code = 0;
  Status = ReadIspRegister(Device, kRegFamily, &Code);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 High = Code & 0xF0;
  UINT8 Slot = kRawCommandSlot;
  EFI_STATUS Selected = XuSetCur(Device, kSelOpcodeIndex, &Slot, 1);
  if ((!EFI_ERROR(Selected) && (High == 0xB0)) || (High == 0xC0) || (High == 0xD0)) {
    Status = XuSetCur(Device, kSelOpcodeIndex, &Slot, 1);
    if (!EFI_ERROR(Status)) {
      Status = XuSetCur(Device, kSelOpcodeValue, &Command, 1);
    }
    if (!EFI_ERROR(Status)) {
      Status = XuGetCur(Device, kSelRawAnswer, Id, 3);
    }
    return Status;
  }
  if (High == 0xB0) {
    return EFI_UNSUPPORTED;
  }
  if ((Code != 0x0E) && (Code != 0x0F) && (((Code & 1) != 0) || (High == 0xA0))) {
    return EFI_NOT_READY;
  }
  return ReadSpiFlashIdByRegisters(Device, Id);
}

EFI_STATUS DetectSpiFlashType(const CameraIspDevice &Device, UINT8 *Type)
{
  *Type = 0;
  constexpr UINT8 kCommands[] = {kSpiIdJedec, kSpiIdManufacturer, kSpiIdElectronic};
  for (UINT8 Command : kCommands) {
    UINT8 Id[3] = {};
    EFI_STATUS Status = ReadSpiFlashId(Device, Command, Id);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    *Type = IdentifySpiFlash(Id, Command);
    if (*Type != 0) {
      break;
    }
  }
  return EFI_SUCCESS;
}

VOID FamilyFromRegisters(UINT8 LineMarker, UINT8 FamilyCode, UINT8 Variant, UINT8 *Family)
{
  (VOID) LineMarker;
  switch (FamilyCode & 0xF0) {
  case 0x60: *Family = 'f'; return;
  case 0x80: *Family = 'h'; return;
  case 0x90: *Family = 'g'; return;
  case 0xA0: *Family = (Variant == 0x10) ? 'l' : 'i'; return;
  case 0xB0: *Family = 'j'; return;
  case 0xC0:
  case 0xE0: *Family = 'k'; return;
  case 0xD0: *Family = 'm'; return;
  default:
    if ((FamilyCode == 0x0E) || (FamilyCode == 0x0F) || ((FamilyCode & 1) == 0)) {
      *Family = 'n';
    }
    return;
  }
}

EFI_STATUS DetectIspFamily(const CameraIspDevice &Device, UINT8 *Family)
{
  UINT8 Marker = 0;
  if (EFI_ERROR(ReadIspRegister(Device, kRegLineMarker, &Marker))) {
    *Family = kFamilyUnknown;
    return EFI_SUCCESS;
  }
  if (Marker == 0x3E) {
    UINT8 Flags = 0;
    EFI_STATUS Status = ReadIspRegister(Device, kRegLineFlags, &Flags);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    *Family = ((Flags & 0x80) != 0) ? 'p' : 'q';
    UINT8 Revision = 0xFF;
    if (!EFI_ERROR(ReadIspRegister(Device, kRegLineRevision, &Revision)) && (Revision == 0)) {
      *Family = 'q';
    }
    return EFI_SUCCESS;
  }
  UINT8 Code = 0;
  if (EFI_ERROR(ReadIspRegister(Device, kRegFamily, &Code))) {
    *Family = kFamilyUnknown;
    return EFI_SUCCESS;
  }
  UINT8 Variant = 0;
  if ((Code & 0xF0) == 0xA0) {
    EFI_STATUS Status = ReadIspRegister(Device, kRegFamilyVariant, &Variant);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  FamilyFromRegisters(Marker, Code, Variant, Family);
  return EFI_SUCCESS;
}

EFI_STATUS ClearSpiWriteProtect(const CameraIspDevice &Device, UINT8 Type)
{
  const RegisterWrite Enable[] = {{kRegSpiControl, kSpiStart}, {kRegSpiData, 0x06}, {kRegSpiParam26, 0},
                                  {kRegSpiParam27, 0},         {kRegSpiParam2A, 0}, {kRegSpiControl, kSpiRun}};
  EFI_STATUS Status = WriteSequence(Device, Enable);
  if (!EFI_ERROR(Status)) {
    Status = WaitIspSpiIdle(Device);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  const RegisterWrite Begin[] = {{kRegSpiControl, kSpiStart}, {kRegSpiData, 0x01}};
  Status = WriteSequence(Device, Begin);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN StatusBytes = 1;
  for (UINT8 TwoByte : kTwoByteStatusTypes) {
    if (TwoByte == Type) {
      StatusBytes = 2;
    }
  }
  for (UINTN Index = 0; Index < StatusBytes; Index++) {
    Status = WriteIspRegister(Device, kRegSpiData, 0x00);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  const RegisterWrite Finish[] = {{kRegSpiData, 0x05},      {kRegSpiParam26, 1}, {kRegSpiParam27, 0},
                                  {kRegSpiParam2B, 1},      {kRegSpiParam2C, 0}, {kRegSpiParam2A, 1},
                                  {kRegSpiControl, kSpiRun}};
  Status = WriteSequence(Device, Finish);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return WaitIspSpiIdle(Device);
}

EFI_STATUS UnlockSpiFlash(const CameraIspDevice &Device, UINT8 Family, UINT8 Type)
{
  if (!IsSelfUnlockingFamily(Family)) {
    return EFI_SUCCESS;
  }
  return ClearSpiWriteProtect(Device, Type);
}

EFI_STATUS RestartIsp(const CameraIspDevice &Device, UINT8 Family)
{
  if (Family == kFamilyUnknown) {
    return EFI_UNSUPPORTED;
  }
  if (IsSelfUnlockingFamily(Family)) {
    return WriteIspRegister(Device, kRegUpdateMode, kUpdateModeRestart);
  }
  const RegisterWrite Writes[] = {{kRegRestart4, 0}, {kRegRestart0, 0xFF}, {kRegRestart1, 0},
                                  {kRegRestart2, 0}, {kRegRestart3, 2},    {kRegRestart4, 1}};
  return WriteSequence(Device, Writes);
}

}  // namespace Camera
