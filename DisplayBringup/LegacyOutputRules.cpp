/** @file
  Output choices of the video-BIOS display switching: the Intel output
  masks, the AMD output priority and the NVIDIA display table.
**/

#include "DisplayRules.h"

namespace Display {
namespace {

constexpr UINT8 kIntelChoiceOrder[] = {0, 3, 4, 5, 1};
constexpr UINT8 kIntelIgnoredOutputs = 0x02;
constexpr UINT8 kNvidiaChoiceOrder[] = {0, 3, 4, 5, 6, 7, 8, 1};
constexpr UINT8 kNvidiaKind6First = 3;
constexpr UINT8 kNvidiaKind2First = 6;
constexpr UINT8 kNvidiaSlotsPerKind = 3;
constexpr UINT8 kNvidiaMaxIndex = 16;

struct AmdRule {
  UINT16 Bit;
  struct {
    UINT8 Slot;
    UINT16 Value;
  } Sets[3];
  UINTN Count;
};

constexpr AmdRule kAmdRules[] = {
  {0x0002, {{0, 0x0002}}, 1},
  {0x0008, {{4, 0x0008}, {9, 0x0040}, {5, 0x0080}}, 3},
  {0x0040, {{9, 0x0040}, {5, 0x0080}}, 2},
  {0x0080, {{5, 0x0080}}, 1},
  {0x0200, {{6, 0x0200}}, 1},
  {0x0400, {{0, 0x0400}}, 1},
  {0x1000, {{9, 0x0800}}, 1},
};

}  // namespace

UINT8 IntelAttachedBits(UINT8 Ch, BOOLEAN LidClosed)
{
  UINT8 Outputs = static_cast<UINT8>(Ch & ~kIntelIgnoredOutputs);
  UINT8 Attached = 0;
  for (UINTN Bit = 0; Bit < kIntelOutputs; Bit++) {
    if ((Outputs & kIntelOutputMasks[Bit]) != 0) {
      Attached |= static_cast<UINT8>(1u << Bit);
    }
  }
  return LidClosed ? static_cast<UINT8>(Attached & ~BIT0) : Attached;
}

UINT8 IntelChosenMask(UINT8 Attached)
{
  for (UINT8 Bit : kIntelChoiceOrder) {
    if ((Attached & (1u << Bit)) != 0) {
      return kIntelOutputMasks[Bit];
    }
  }
  return 0;
}

AmdPriority BuildAmdPriority(UINT16 Connected)
{
  AmdPriority Priority = {};
  for (const AmdRule &Rule : kAmdRules) {
    if ((Connected & Rule.Bit) == 0) {
      continue;
    }
    for (UINTN Index = 0; Index < Rule.Count; Index++) {
      Priority.Slot[Rule.Sets[Index].Slot] = Rule.Sets[Index].Value;
    }
  }
  return Priority;
}

BOOLEAN SelectAmdOutput(const AmdPriority &Priority, BOOLEAN LidClosed, UINT16 Active, UINT32 LastSum, UINT16 *Chosen,
                        UINT32 *Sum)
{
  UINT32 Total = 0;
  UINT16 First = 0;
  for (UINTN Slot = 0; Slot < kAmdPrioritySlots; Slot++) {
    Total += Priority.Slot[Slot];
    if ((First == 0) && (Slot >= (LidClosed ? 1u : 0u))) {
      First = Priority.Slot[Slot];
    }
  }
  *Sum = Total;
  *Chosen = First;
  return !(((Active & ~0x0002) == 0) && (Total == LastSum));
}

NvidiaTable EmptyNvidiaTable()
{
  NvidiaTable Table = {};
  for (UINT8 &Index : Table.Index) {
    Index = kNvidiaNoDisplay;
  }
  return Table;
}

BOOLEAN AddNvidiaDisplay(NvidiaTable &Table, UINT8 Kind, UINT8 DisplayIndex)
{
  UINT8 *Count = (Kind == 6) ? &Table.Kind6Count : &Table.Kind2Count;
  UINT8 First = (Kind == 6) ? kNvidiaKind6First : kNvidiaKind2First;
  // Three slots a kind; a fourth display of the kind finds no room.
  if (*Count >= kNvidiaSlotsPerKind) {
    return FALSE;
  }
  Table.Index[First + (*Count)++] = DisplayIndex;
  return TRUE;
}

UINT8 ChooseNvidiaDisplay(const NvidiaTable &Table, BOOLEAN LidClosed, UINT16 AttachedBits)
{
  if (!LidClosed) {
    return Table.Index[0];
  }
  for (UINT8 Bit : kNvidiaChoiceOrder) {
    UINT8 Index = Table.Index[Bit];
    if ((Bit != 0) && (Index < kNvidiaMaxIndex) && ((AttachedBits & (1u << Index)) != 0)) {
      return Index;
    }
  }
  return kNvidiaNoDisplay;
}

}  // namespace Display
