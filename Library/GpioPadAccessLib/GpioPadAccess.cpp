/** @file
  Pad configuration, ownership and lock registers.
**/

#include "GpioGroupTables.h"

extern "C" {
#include <Library/IoLib.h>
}

namespace {

constexpr UINT32 kPadsPerDword = 32;
constexpr UINT32 kPadCfgStride = 16;    // DW0 of pad p at PadCfg + 16p
constexpr UINT32 kPadsPerOwnDword = 8;  // 4 owner bits per pad
constexpr UINT32 kBoardStrapGroup = 7;
constexpr UINT32 kBoardStrapPad = 14;

UINT32 ChipId()
{
  return (DetectPchSeries() == ZR_PCH_SERIES_LP) ? ZR_GPIO_CHIP_PCH_LP : ZR_GPIO_CHIP_PCH_H;
}

UINT32 ChipOf(ZR_GPIO_PAD_ID Pad)
{
  return Pad >> 24;
}
UINT32 GroupIndexOf(ZR_GPIO_PAD_ID Pad)
{
  return (Pad >> 16) & 0xFF;
}
UINT32 PadNumberOf(ZR_GPIO_PAD_ID Pad)
{
  return Pad & 0xFFFF;
}

/// The group row of a valid pad id or group index; NULL when out of range.
const ZR_GPIO_GROUP_ENTRY *Group(UINT32 GroupIndex)
{
  UINT32 Count = 0;
  const ZR_GPIO_GROUP_ENTRY *Table = GetGpioGroupTable(&Count);
  return (GroupIndex < Count) ? &Table[GroupIndex] : nullptr;
}

UINT16 RegisterOffset(const ZR_GPIO_GROUP_ENTRY &Row, ZR_GPIO_REGISTER_KIND Kind)
{
  switch (Kind) {
  case ZrGpioHostSwOwn: return Row.HostSwOwn;
  case ZrGpioGpiGpeEn: return Row.GpiGpeEn;
  case ZrGpioGpiGpeSts: return Row.GpiGpeSts;
  case ZrGpioGpiSmiEn: return Row.GpiSmiEn;
  case ZrGpioGpiSmiSts: return Row.GpiSmiSts;
  case ZrGpioGpiNmiEn: return Row.GpiNmiEn;
  case ZrGpioPadCfgLock: return Row.PadCfgLock;
  case ZrGpioPadCfgLockTx: return Row.PadCfgLockTx;
  }
  return ZR_GPIO_NO_REGISTER;
}

/// Lock registers are paired with their TX twin, so they step by 8.
UINT32 DwordStride(ZR_GPIO_REGISTER_KIND Kind)
{
  return ((Kind == ZrGpioPadCfgLock) || (Kind == ZrGpioPadCfgLockTx)) ? 8 : 4;
}

/// DW0 of the pad; 0 for a group the table lacks (callers validate pads, but
/// an unknown group must not become a stray access).
UINTN PadDw0Address(ZR_GPIO_PAD_ID Pad)
{
  const ZR_GPIO_GROUP_ENTRY *Row = Group(GroupIndexOf(Pad));
  return (Row == nullptr) ? 0 : ZR_PCH_PCR_ADDRESS(Row->Community, Row->PadCfg + kPadCfgStride * PadNumberOf(Pad));
}

BOOLEAN IsHostOwned(ZR_GPIO_PAD_ID Pad)
{
  UINT32 Owner = 0;
  return !EFI_ERROR(GetGpioPadOwner(Pad, &Owner)) && (Owner == 0);
}

EFI_STATUS ReadLockRegister(ZR_GPIO_REGISTER_KIND Kind, UINT32 GroupId, UINT32 DwIndex, UINT32 *Value)
{
  if (!IsGpioGroupDwValid(GroupId, DwIndex)) {
    return EFI_INVALID_PARAMETER;
  }
  ReadGpioGroupRegister(Kind, static_cast<UINT8>(GroupId & 0xFF), DwIndex, Value);
  return EFI_SUCCESS;
}

EFI_STATUS ChangeLock(ZR_GPIO_REGISTER_KIND Kind, UINT32 GroupId, UINT32 DwIndex, UINT32 AndMask, UINT32 OrMask)
{
  if (!IsGpioGroupDwValid(GroupId, DwIndex)) {
    return EFI_INVALID_PARAMETER;
  }
  return ModifyGpioLockRegister(Kind, GroupId, DwIndex, AndMask, OrMask);
}

/// The checks of every operation that changes a pad or reads its input.
EFI_STATUS CheckUsablePad(ZR_GPIO_PAD_ID Pad)
{
  if (!IsGpioPadValid(Pad)) {
    return EFI_INVALID_PARAMETER;
  }
  return IsHostOwned(Pad) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

}  // namespace

extern "C" BOOLEAN EFIAPI IsGpioPadValid(ZR_GPIO_PAD_ID Pad)
{
  if (ChipOf(Pad) != ChipId()) {
    return FALSE;
  }
  const ZR_GPIO_GROUP_ENTRY *Row = Group(GroupIndexOf(Pad));
  return (Row != nullptr) && (PadNumberOf(Pad) < Row->PadCount);
}

extern "C" BOOLEAN EFIAPI IsGpioGroupDwValid(UINT32 GroupId, UINT32 DwIndex)
{
  UINT32 Count = 0;
  const ZR_GPIO_GROUP_ENTRY *Table = GetGpioGroupTable(&Count);
  UINT32 First = ChipId() << 8;
  if ((GroupId < First) || (GroupId > (First | (Count - 1))) || ((GroupId & 0xFF) >= Count)) {
    return FALSE;
  }
  const ZR_GPIO_GROUP_ENTRY &Row = Table[GroupId & 0xFF];
  return (Row.PadCount != 0) && (DwIndex <= (Row.PadCount - 1u) / kPadsPerDword);
}

extern "C" UINT32 EFIAPI ReadGpioPadDw0(ZR_GPIO_PAD_ID Pad)
{
  UINTN Address = PadDw0Address(Pad);
  return (Address == 0) ? MAX_UINT32 : MmioRead32(Address);
}

extern "C" EFI_STATUS EFIAPI GetGpioPadOwner(ZR_GPIO_PAD_ID Pad, UINT32 *Owner)
{
  if (!IsGpioPadValid(Pad) || (Owner == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  const ZR_GPIO_GROUP_ENTRY *Row = Group(GroupIndexOf(Pad));
  UINT32 Number = PadNumberOf(Pad);
  UINT32 Dword = MmioRead32(ZR_PCH_PCR_ADDRESS(Row->Community, Row->PadOwn + 4 * (Number / kPadsPerOwnDword)));
  *Owner = (Dword >> ((Number % kPadsPerOwnDword) * 4)) & 0x3;
  return EFI_SUCCESS;
}

extern "C" VOID EFIAPI ReadGpioGroupRegister(ZR_GPIO_REGISTER_KIND Kind, UINT8 GroupIndex, UINT32 DwIndex,
                                             UINT32 *Value)
{
  *Value = 0;
  const ZR_GPIO_GROUP_ENTRY *Row = Group(GroupIndex);
  if ((Row == nullptr) || (static_cast<UINT32>(Kind) > ZrGpioPadCfgLockTx)) {
    return;
  }
  UINT16 Offset = RegisterOffset(*Row, Kind);
  if (Offset == ZR_GPIO_NO_REGISTER) {
    return;
  }
  *Value = MmioRead32(ZR_PCH_PCR_ADDRESS(Row->Community, Offset + DwordStride(Kind) * DwIndex));
}

extern "C" EFI_STATUS EFIAPI ReadGpioPadCfgLock(UINT32 GroupId, UINT32 DwIndex, UINT32 *Value)
{
  return ReadLockRegister(ZrGpioPadCfgLock, GroupId, DwIndex, Value);
}

extern "C" EFI_STATUS EFIAPI ReadGpioPadCfgLockTx(UINT32 GroupId, UINT32 DwIndex, UINT32 *Value)
{
  return ReadLockRegister(ZrGpioPadCfgLockTx, GroupId, DwIndex, Value);
}

extern "C" EFI_STATUS EFIAPI ModifyGpioLockRegister(ZR_GPIO_REGISTER_KIND Kind, UINT32 GroupId, UINT32 DwIndex,
                                                    UINT32 AndMask, UINT32 OrMask)
{
  if ((Kind != ZrGpioPadCfgLock) && (Kind != ZrGpioPadCfgLockTx)) {
    return EFI_UNSUPPORTED;
  }
  const ZR_GPIO_GROUP_ENTRY *Row = Group(GroupId & 0xFF);
  if ((Row == nullptr) || (RegisterOffset(*Row, Kind) == ZR_GPIO_NO_REGISTER)) {
    return EFI_UNSUPPORTED;
  }
  UINT32 Current = 0;
  EFI_STATUS Status = ReadLockRegister(Kind, GroupId, DwIndex, &Current);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 Value = OrMask | (AndMask & Current);
  UINT8 Response = 0;
  return WritePchSidebandRegister(Row->Community, RegisterOffset(*Row, Kind) + 8 * DwIndex, &Value, &Response,
                                  ZR_P2SB_OPCODE_GPIO_LOCK);
}

extern "C" EFI_STATUS EFIAPI UnlockGpioPadCfg(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask)
{
  return ChangeLock(ZrGpioPadCfgLock, GroupId, DwIndex, ~Mask, 0);
}

extern "C" EFI_STATUS EFIAPI LockGpioPadCfg(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask)
{
  return ChangeLock(ZrGpioPadCfgLock, GroupId, DwIndex, MAX_UINT32, Mask);
}

extern "C" EFI_STATUS EFIAPI UnlockGpioPadCfgTx(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask)
{
  return ChangeLock(ZrGpioPadCfgLockTx, GroupId, DwIndex, ~Mask, 0);
}

extern "C" EFI_STATUS EFIAPI LockGpioPadCfgTx(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask)
{
  return ChangeLock(ZrGpioPadCfgLockTx, GroupId, DwIndex, MAX_UINT32, Mask);
}

extern "C" VOID EFIAPI ModifyGpioPadDw0(ZR_GPIO_PAD_ID Pad, UINT32 AndMask, UINT32 OrMask)
{
  UINT32 Dword = PadNumberOf(Pad) / kPadsPerDword;
  UINT32 Bit = 1u << (PadNumberOf(Pad) % kPadsPerDword);
  UINT32 GroupId = Pad >> 16;
  UINT32 Touched = ~AndMask | OrMask;
  BOOLEAN Valid = IsGpioPadValid(Pad);

  // A locked pad is unlocked around the write and ends locked again.
  BOOLEAN RelockCfg = FALSE;
  BOOLEAN RelockTx = FALSE;
  UINT32 Lock = 0;
  if (Valid && ((Touched & ~ZR_GPIO_DW0_TX_STATE) != 0) && !EFI_ERROR(ReadGpioPadCfgLock(GroupId, Dword, &Lock)) &&
      ((Lock & Bit) != 0)) {
    RelockCfg = !EFI_ERROR(UnlockGpioPadCfg(GroupId, Dword, Bit));
  }
  if (Valid && ((Touched & ZR_GPIO_DW0_TX_STATE) != 0) && !EFI_ERROR(ReadGpioPadCfgLockTx(GroupId, Dword, &Lock)) &&
      ((Lock & Bit) != 0)) {
    RelockTx = !EFI_ERROR(UnlockGpioPadCfgTx(GroupId, Dword, Bit));
  }

  UINTN Address = PadDw0Address(Pad);
  if (Address != 0) {
    MmioWrite32(Address, OrMask | (AndMask & MmioRead32(Address)));
  }

  if (RelockCfg) {
    LockGpioPadCfg(GroupId, Dword, Bit);
  }
  if (RelockTx) {
    LockGpioPadCfgTx(GroupId, Dword, Bit);
  }
}

extern "C" EFI_STATUS EFIAPI SetGpioPadMode(ZR_GPIO_PAD_ID Pad, UINT32 Mode)
{
  EFI_STATUS Status = CheckUsablePad(Pad);
  if (!EFI_ERROR(Status)) {
    ModifyGpioPadDw0(Pad, ~ZR_GPIO_DW0_PMODE, (Mode & 0xE) << 9);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI GetGpioInputValue(ZR_GPIO_PAD_ID Pad, UINT8 *Value)
{
  EFI_STATUS Status = CheckUsablePad(Pad);
  if (!EFI_ERROR(Status)) {
    *Value = static_cast<UINT8>((ReadGpioPadDw0(Pad) & ZR_GPIO_DW0_RX_STATE) >> 1);
  }
  return Status;
}

extern "C" ZR_GPIO_PAD_ID EFIAPI GetBoardStrapPadId(VOID)
{
  return (ChipId() << 24) | (kBoardStrapGroup << 16) | kBoardStrapPad;
}

extern "C" EFI_STATUS EFIAPI ConfigureGpioPadAsInput(ZR_GPIO_PAD_ID Pad)
{
  EFI_STATUS Status = CheckUsablePad(Pad);
  if (!EFI_ERROR(Status)) {
    ModifyGpioPadDw0(Pad, ~ZR_GPIO_DW0_RX_DIS, 0);
    ModifyGpioPadDw0(Pad, ~ZR_GPIO_DW0_TX_DIS, ZR_GPIO_DW0_TX_DIS);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI ConfigureBoardStrapPadAsInput(VOID)
{
  return ConfigureGpioPadAsInput(GetBoardStrapPadId());
}

extern "C" ZR_GPIO_PAD_ID EFIAPI GpioPadId(UINT32 GroupIndex, UINT32 PadNumber)
{
  return (ChipId() << 24) | ((GroupIndex & 0xFF) << 16) | (PadNumber & 0xFFFF);
}
