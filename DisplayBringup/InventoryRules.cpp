/** @file
  Choices over the controller inventory: lookups, the primary controller
  and the subsystem ids of each controller.
**/

#include "DisplayRules.h"

namespace Display {
namespace {

constexpr UINT16 kBoardIdBOverride = 0x8772;
constexpr UINT32 kOverridePlatformId = 0x7E1A00B7;

template <typename Match>
EFI_STATUS FindFirst(const VgaTable *Table, UINTN *Index, Match Matches)
{
  if (Table == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Slot = 0; Slot < ZR_VGA_MAX_CONTROLLERS; Slot++) {
    if ((Table->Controllers[Slot].Present == 1) && Matches(Table->Controllers[Slot])) {
      if (Index != nullptr) {
        *Index = Slot;
      }
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

VgaRecord *MutableByVendor(VgaTable &Table, UINT8 Kind, UINT16 VendorId)
{
  UINTN Index = 0;
  return EFI_ERROR(FindControllerByVendor(&Table, Kind, VendorId, &Index)) ? nullptr : &Table.Controllers[Index];
}

VOID Assign(VgaRecord *Record, UINT32 Ids)
{
  if (Record != nullptr) {
    Record->SubsystemIds = Ids;
  }
}

}  // namespace

EFI_STATUS FindPrimaryController(const VgaTable *Table, UINTN *Index)
{
  return FindFirst(Table, Index, [](const VgaRecord &Record) { return Record.Primary == 1; });
}

EFI_STATUS FindControllerBySlotKind(const VgaTable *Table, UINT8 Kind, UINTN *Index)
{
  return FindFirst(Table, Index, [Kind](const VgaRecord &Record) { return Record.SlotKind == Kind; });
}

EFI_STATUS FindControllerByVendor(const VgaTable *Table, UINT8 Kind, UINT16 VendorId, UINTN *Index)
{
  return FindFirst(Table, Index, [Kind, VendorId](const VgaRecord &Record) {
    return (Record.SlotKind == Kind) && (Record.VendorId == VendorId);
  });
}

const VgaRecord *RecordBySlotKind(const VgaTable *Table, UINT8 Kind)
{
  UINTN Index = 0;
  return EFI_ERROR(FindControllerBySlotKind(Table, Kind, &Index)) ? nullptr : &Table->Controllers[Index];
}

const VgaRecord *RecordByVendor(const VgaTable *Table, UINT8 Kind, UINT16 VendorId)
{
  UINTN Index = 0;
  return EFI_ERROR(FindControllerByVendor(Table, Kind, VendorId, &Index)) ? nullptr : &Table->Controllers[Index];
}

UINT8 SubsystemIdOffsetOf(UINT16 VendorId)
{
  switch (VendorId) {
  case ZR_PCI_VENDOR_AMD: return 0x4C;
  case ZR_PCI_VENDOR_NVIDIA: return 0x40;
  case ZR_PCI_VENDOR_INTEL: return 0x2C;
  default: return 0;
  }
}

UINT16 ModeNumberOf(UINT16 VendorId)
{
  switch (VendorId) {
  case ZR_PCI_VENDOR_AMD: return 0x123;
  case ZR_PCI_VENDOR_NVIDIA:
  case ZR_PCI_VENDOR_INTEL: return 0x118;
  default: return 0;
  }
}

VOID ChoosePrimary(VgaTable &Table)
{
  if (!EFI_ERROR(FindPrimaryController(&Table, nullptr))) {
    return;
  }
  for (UINT8 Kind = ZR_SLOT_KIND_BUS0; Kind <= ZR_SLOT_KIND_LAST_LISTED; Kind++) {
    UINTN Index = 0;
    if (!EFI_ERROR(FindControllerBySlotKind(&Table, Kind, &Index))) {
      Table.Controllers[Index].Primary = 1;
      return;
    }
  }
}

BOOLEAN IsProcessorPortDgpu(const VgaRecord &Record)
{
  return (Record.Present == 1) && (Record.SlotKind == ZR_SLOT_KIND_DGPU) && (Record.RootPortDevice == 1) &&
         (Record.RootPortFunction == 0) && (Record.RootPortNumber == ZR_ROOT_PORT_NONE);
}

BOOLEAN NeedsIdBOverride(const VgaTable &Table, UINT8 GfxInitPanelFlag, UINT32 PlatformId)
{
  if ((GfxInitPanelFlag != 1) || (PlatformId != kOverridePlatformId) ||
      (RecordByVendor(&Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_INTEL) != nullptr)) {
    return FALSE;
  }
  for (const VgaRecord &Record : Table.Controllers) {
    if ((Record.VendorId == ZR_PCI_VENDOR_NVIDIA) && IsProcessorPortDgpu(Record)) {
      return TRUE;
    }
  }
  return FALSE;
}

SubsystemIdSet FormSubsystemIds(const ZR_BOARD_SUBSYSTEM_ID_PROTOCOL *Ids)
{
  SubsystemIdSet Set = {};
  if (Ids == nullptr) {
    return Set;
  }
  UINT32 Vendor = Ids->SubsystemVendorId;
  Set.A = Vendor | (static_cast<UINT32>(Ids->IdA) << 16);
  Set.B = Vendor | (static_cast<UINT32>(Ids->IdB) << 16);
  Set.C = Vendor | (static_cast<UINT32>(Ids->IdC) << 16);
  Set.Distinct = (Ids->IdC != 0) && (Ids->IdB != 0) && (Set.A != Set.B) && (Set.A != Set.C) && (Set.B != Set.C);
  return Set;
}

VOID AssignSubsystemIdValues(VgaTable &Table, const SubsystemIdSet &Ids)
{
  if (Table.HostBridgeIsIntel == 1) {
    VgaRecord *I = MutableByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_INTEL);
    VgaRecord *D = MutableByVendor(Table, ZR_SLOT_KIND_DGPU, ZR_PCI_VENDOR_AMD);
    VgaRecord *N = MutableByVendor(Table, ZR_SLOT_KIND_DGPU, ZR_PCI_VENDOR_NVIDIA);
    if ((I != nullptr) && (D == nullptr) && (N == nullptr)) {
      Assign(I, Ids.Distinct ? Ids.C : Ids.A);
    } else if ((I != nullptr) && ((D == nullptr) != (N == nullptr))) {
      Assign(I, Ids.A);
      Assign((D != nullptr) ? D : N, Ids.Distinct ? Ids.A : Ids.B);
    } else if ((I == nullptr) && ((D == nullptr) != (N == nullptr))) {
      Assign((D != nullptr) ? D : N, Ids.Distinct ? Ids.B : Ids.A);
    }
    return;
  }
  VgaRecord *P = MutableByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_AMD);
  VgaRecord *D = MutableByVendor(Table, ZR_SLOT_KIND_DGPU, ZR_PCI_VENDOR_AMD);
  if (P != nullptr) {
    Assign(P, Ids.A);
    Assign(D, Ids.B);
  } else {
    Assign(D, Ids.A);
  }
}

UINTN PlanSubsystemIdWrites(const VgaTable &Table, RegisterWrite (&Writes)[kMaxRegisterWrites])
{
  constexpr UINT64 kSecondaryBus = 0x19;
  constexpr UINT64 kSubordinateBus = 0x1A;
  UINTN Count = 0;
  for (const VgaRecord &Record : Table.Controllers) {
    if ((Record.Present != 1) || (Record.VendorId == ZR_PCI_VENDOR_INTEL)) {
      continue;
    }
    if (Record.RootPortConfigBase != 0) {
      Writes[Count++] = {Record.RootPortConfigBase + kSecondaryBus, 1, 0};
      Writes[Count++] = {Record.RootPortConfigBase + kSubordinateBus, 1, 0};
    }
    if (Record.SubsystemIdOffset != 0) {
      Writes[Count++] = {Record.ConfigBase + Record.SubsystemIdOffset, 4, Record.SubsystemIds};
    }
  }
  return Count;
}

}  // namespace Display
