/** @file
  The BBS boot priorities of a legacy boot and the El Torito checks.
**/

#include "BbsPriorities.h"
#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Protocol/DevicePath.h>
}

namespace Zr {

namespace {

constexpr UINT32 kGroupIdentity = ZR_BOOT_FLAG_GROUP_IDENTITY;
constexpr UINTN kMaxLegacyOptions = 0x10000;

/// The table entry of an option, or NULL when its index is missing or lies
/// outside the table.
ZR_BBS_TABLE_ENTRY *EntryOf(Span<ZR_BBS_TABLE_ENTRY> Table, const LegacyOptionFacts &Option)
{
  return (Option.IsBbs && Option.HasIndex && (Option.BbsIndex < Table.Size())) ? &Table[Option.BbsIndex] : nullptr;
}

/// The options still waiting for a priority.
class PendingOptions {
public:
  PendingOptions(Span<const LegacyOptionFacts> Options, Span<BOOLEAN> Taken) : mOptions(Options), mTaken(Taken) {}

  UINTN Size() const { return mOptions.Size(); }
  BOOLEAN Pending(UINTN Index) const { return !mTaken[Index]; }
  const LegacyOptionFacts &operator[](UINTN Index) const { return mOptions[Index]; }
  VOID Take(UINTN Index) { mTaken[Index] = TRUE; }

private:
  Span<const LegacyOptionFacts> mOptions;
  Span<BOOLEAN> mTaken;
};

VOID GroupPriorities(Span<ZR_BBS_TABLE_ENTRY> Table, const LegacyOptionFacts &Leader, PendingOptions &List,
                     UINT16 *Next)
{
  if ((Leader.Flags & ZR_BOOT_FLAG_NOT_GROUPABLE) != 0) {
    return;
  }
  for (UINTN Index = 0; Index < List.Size(); Index++) {
    const LegacyOptionFacts &Member = List[Index];
    ZR_BBS_TABLE_ENTRY *Entry = EntryOf(Table, Member);
    if (!List.Pending(Index) || (Entry == nullptr) || IsBbsEntryDisabled(*Entry) ||
        ((Member.Flags & ZR_BOOT_FLAG_GROUP_MEMBER) == 0) || ((Member.Flags & ZR_BOOT_FLAG_NOT_GROUPABLE) != 0) ||
        ((Member.Flags & kGroupIdentity) != (Leader.Flags & kGroupIdentity)) || (Member.BbsIndex == Leader.BbsIndex)) {
      continue;
    }
    Entry->BootPriority = (*Next)++;
    List.Take(Index);
  }
}

BOOLEAN IsEntryAllowed(UINTN Index, const ZR_BBS_TABLE_ENTRY &Entry, const BbsEnvironment &Environment)
{
  if ((Index >= kFirstUsbBbsEntry) && (Index <= kLastUsbBbsEntry)) {
    if (!Environment.PolicyRead || !Environment.UsbBootAllowed) {
      return FALSE;
    }
    return (Index != kUsbOpticalBbsIndex) || Environment.ElToritoBootable(Environment.Context, Entry, TRUE);
  }
  if (Entry.DeviceType != ZR_BBS_TYPE_CDROM) {
    return TRUE;
  }
  return Environment.PolicyRead && Environment.OpticalBootAllowed &&
         Environment.ElToritoBootable(Environment.Context, Entry, FALSE);
}

}  // namespace

LegacyOptionFacts LegacyFactsOf(const ZR_LOAD_OPTION_RECORD &Option)
{
  LegacyOptionFacts Facts;
  PathNode First = NodeAt(PathBytes(Option.FilePath), 0);
  Facts.IsBbs = First.Is(kBbsNode);
  if (Facts.IsBbs) {
    ReadLe(First.Bytes(), OFFSET_OF(BBS_BBS_DEVICE_PATH, DeviceType), &Facts.DeviceType);
  }
  // The index is read only when the optional data really holds it.
  Facts.HasIndex = ReadLe(ByteView(Option.OptionalData, Option.OptionalDataSize), 0, &Facts.BbsIndex);
  Facts.Flags = Option.Trailer.Flags;
  return Facts;
}

BOOLEAN IsBbsEntryDisabled(const ZR_BBS_TABLE_ENTRY &Entry)
{
  return (Entry.BootPriority >= ZR_BBS_DO_NOT_BOOT_FROM) && (Entry.BootPriority != ZR_BBS_UNPRIORITIZED_ENTRY);
}

EFI_STATUS AssignBbsPriorities(Span<ZR_BBS_TABLE_ENTRY> Table, const LegacyOptionFacts &Chosen,
                               Span<const LegacyOptionFacts> Options, const BbsEnvironment &Environment)
{
  if ((Environment.ElToritoBootable == nullptr) || (Environment.OptionEnabled == nullptr) ||
      (Options.Size() > kMaxLegacyOptions)) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Index = 0; Index < Table.Size(); Index++) {
    ZR_BBS_TABLE_ENTRY &Entry = Table[Index];
    if ((Entry.BootPriority >= ZR_BBS_DO_NOT_BOOT_FROM) && (Entry.BootPriority != ZR_BBS_UNPRIORITIZED_ENTRY) &&
        (Entry.DeviceType != ZR_BBS_TYPE_CDROM)) {
      continue;
    }
    Entry.BootPriority = ZR_BBS_UNPRIORITIZED_ENTRY;
    BOOLEAN Allowed = IsEntryAllowed(Index, Entry, Environment) &&
                      Environment.OptionEnabled(Environment.Context, static_cast<UINT16>(Index));
    if (!Allowed) {
      Entry.BootPriority = ZR_BBS_DO_NOT_BOOT_FROM;
    }
  }
  if (Options.Empty()) {
    return EFI_NOT_FOUND;
  }
  ZR_BBS_TABLE_ENTRY *ChosenEntry = EntryOf(Table, Chosen);
  if ((ChosenEntry == nullptr) || IsBbsEntryDisabled(*ChosenEntry) || (ChosenEntry->DeviceType != Chosen.DeviceType)) {
    return EFI_NOT_FOUND;
  }
  ChosenEntry->BootPriority = 0;
  UINT16 Next = 1;

  PoolPtr<BOOLEAN> Taken = AllocateZeroed<BOOLEAN>(Options.Size());
  if (!Taken) {
    return EFI_OUT_OF_RESOURCES;
  }
  PendingOptions List(Options, Span<BOOLEAN>(Taken.Get(), Options.Size()));
  for (UINTN Index = 0; Index < List.Size(); Index++) {
    if (List[Index].IsBbs && List[Index].HasIndex && (List[Index].BbsIndex == Chosen.BbsIndex) &&
        (List[Index].DeviceType == Chosen.DeviceType)) {
      List.Take(Index);
    }
  }
  if ((Chosen.Flags & ZR_BOOT_FLAG_GROUP_MEMBER) != 0) {
    GroupPriorities(Table, Chosen, List, &Next);
  }
  for (UINTN Index = 0; Index < List.Size(); Index++) {
    ZR_BBS_TABLE_ENTRY *Entry = EntryOf(Table, List[Index]);
    if (!List.Pending(Index) || (Entry == nullptr) || IsBbsEntryDisabled(*Entry)) {
      continue;
    }
    Entry->BootPriority = Next++;
    List.Take(Index);
    if ((List[Index].Flags & ZR_BOOT_FLAG_GROUP_MEMBER) != 0) {
      GroupPriorities(Table, List[Index], List, &Next);
    }
  }
  return EFI_SUCCESS;
}

BOOLEAN ReadElToritoDescriptor(ByteView Block, UINT32 *CatalogLba)
{
  constexpr UINT8 kStandardId[] = {'C', 'D', '0', '0', '1'};
  constexpr char kBootSystemId[] = "EL TORITO SPECIFICATION";
  constexpr UINTN kBootSystemIdLength = sizeof(kBootSystemId) - 1;
  return Block.Holds(1, sizeof(kStandardId)) && (CompareMem(Block.Data() + 1, kStandardId, sizeof(kStandardId)) == 0) &&
         Block.Holds(7, kBootSystemIdLength) &&
         (CompareMem(Block.Data() + 7, kBootSystemId, kBootSystemIdLength) == 0) && ReadLe(Block, 71, CatalogLba);
}

BOOLEAN IsBootableCatalog(ByteView Block)
{
  constexpr UINT8 kBootable = 0x88;
  return Block.Holds(0, 33) && (Block[0] == 1) && (Block[30] == 0x55) && (Block[31] == 0xAA) &&
         (Block[32] == kBootable);
}

}  // namespace Zr
