/** @file
  The private configuration space of the PCH GPIO communities 0x6A..0x6E: a
  register file per community with the pad rules that firmware can observe.
  PADCFGLOCK and PADCFGLOCKTX take writes only from a sideband message; a
  pad's DW0 keeps its configuration while its PADCFGLOCK bit is set and its
  TX state while its PADCFGLOCKTX bit is set.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

struct GroupRow {
  UINT8 Series;
  UINT8 Community;
  UINT16 PadOwn;
  UINT16 PadCfgLock;  ///< PADCFGLOCKTX at +4; the pair repeats every 8 bytes
  UINT16 PadCfg;      ///< DW0 of pad 0; pads are 16 bytes apart
  UINT16 PadCount;
};

// clang-format off
#define ZR_BOARD_GPIO_GROUP(Series, Community, PadOwn, PadCfgLock, PadCfg, PadCount) \
  {ZR_BOARD_SERIES_##Series, Community, PadOwn, PadCfgLock, PadCfg, PadCount},
constexpr GroupRow kGroups[] = {
#include <BoardModel/GpioGroups.inc>
};
#undef ZR_BOARD_GPIO_GROUP
// clang-format on

constexpr UINT32 kPadsPerLockDword = 32;
constexpr UINT32 kLockStride = 8;
constexpr UINT32 kLockTxDelta = 4;
constexpr UINT32 kPadStride = 16;
constexpr UINT32 kDw0TxState = 0x1;
constexpr UINT32 kAbsent = 0xFFFFFFFF;

UINT32 Community(UINT8 PortId)
{
  return static_cast<UINT32>(PortId) - ZR_BOARD_PCH_PCR_FIRST_COMMUNITY;
}

UINT32 Get(const PchState &Pch, UINT8 PortId, UINT32 Offset)
{
  return Pch.Pcr[Community(PortId)][Offset / 4];
}

UINT32 LockDwords(const GroupRow &Row)
{
  return (Row.PadCount + kPadsPerLockDword - 1) / kPadsPerLockDword;
}

BOOLEAN IsLockRegister(const PchState &Pch, UINT8 PortId, UINT32 Offset)
{
  for (const GroupRow &Row : kGroups) {
    if ((Row.Series == Pch.Series) && (Row.Community == PortId) && (Offset >= Row.PadCfgLock) &&
        (Offset < Row.PadCfgLock + kLockStride * LockDwords(Row))) {
      return TRUE;  // dword aligned, so +0 (PADCFGLOCK) or +4 (PADCFGLOCKTX)
    }
  }
  return FALSE;
}

/// The group of the pad whose DW0 lies at Offset; nullptr for any other register.
const GroupRow *PadOfDw0(const PchState &Pch, UINT8 PortId, UINT32 Offset, UINT32 *Pad)
{
  for (const GroupRow &Row : kGroups) {
    if ((Row.Series == Pch.Series) && (Row.Community == PortId) && (Offset >= Row.PadCfg) &&
        (Offset < Row.PadCfg + kPadStride * Row.PadCount) && ((Offset - Row.PadCfg) % kPadStride == 0)) {
      *Pad = (Offset - Row.PadCfg) / kPadStride;
      return &Row;
    }
  }
  return nullptr;
}

}  // namespace

BOOLEAN PcrHolds(UINT8 PortId, UINT32 Offset)
{
  return (Community(PortId) < ZR_BOARD_PCH_PCR_COMMUNITIES) && (Offset < ZR_BOARD_PCH_PCR_COMMUNITY_SIZE);
}

UINT32 PcrRead32(const PchState &Pch, UINT8 PortId, UINT32 Offset)
{
  return PcrHolds(PortId, Offset) ? Get(Pch, PortId, Offset) : kAbsent;
}

VOID PcrWrite32(PchState &Pch, UINT8 PortId, UINT32 Offset, UINT32 Value, PcrPath Path)
{
  if (!PcrHolds(PortId, Offset)) {
    return;
  }
  if (IsLockRegister(Pch, PortId, Offset) && (Path != PcrPath::Sideband)) {
    return;
  }
  UINT32 Pad = 0;
  if (const GroupRow *Row = PadOfDw0(Pch, PortId, Offset, &Pad)) {
    UINT32 LockAt = Row->PadCfgLock + kLockStride * (Pad / kPadsPerLockDword);
    UINT32 Bit = 1u << (Pad % kPadsPerLockDword);
    UINT32 Kept = 0;
    if ((Get(Pch, PortId, LockAt) & Bit) != 0) {
      Kept |= ~kDw0TxState;
    }
    if ((Get(Pch, PortId, LockAt + kLockTxDelta) & Bit) != 0) {
      Kept |= kDw0TxState;
    }
    Value = (Value & ~Kept) | (Get(Pch, PortId, Offset) & Kept);
  }
  Pch.Pcr[Community(PortId)][Offset / 4] = Value;
}

}  // namespace Zr::Board
