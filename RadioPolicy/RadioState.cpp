/** @file
  The radio state rule, the CMOS bank-0 checksum, the radio device table of
  the platform data area and the changes to the identity record.
**/

#include "RadioPolicy.h"

namespace Radio {
namespace {

constexpr UINT8 kFreshState = 0x0A;
constexpr UINT8 kFreshGpsState = 0x0E;

UINT8 SetBit(UINT8 Byte, UINT8 Bit, BOOLEAN On)
{
  return static_cast<UINT8>(On ? (Byte | Bit) : (Byte & ~Bit));
}

UINT8 WithOnBit(UINT8 Byte)
{
  return SetBit(Byte, kStateOn, (Byte & kStateRuleMask) == kStateRuleOn);
}

}  // namespace

UINT8 ComputeRadioState(UINT8 Byte, BOOLEAN UserOn)
{
  Byte = (Byte == 0) ? kFreshState : Byte;
  return WithOnBit(SetBit(Byte, kStateUserEnable, UserOn));
}

UINT8 ComputeFlaggedRadioState(UINT8 Byte, BOOLEAN UserOn, UINT8 Flag)
{
  Byte = (Byte == 0) ? kFreshState : Byte;
  Byte = SetBit(Byte, kStateUserEnable, UserOn);
  return WithOnBit(SetBit(Byte, kStateModuleFlag, (Flag & 1) != 0));
}

UINT8 ComputeWwanState(UINT8 Byte, BOOLEAN WwanSetting, UINT8 Flag, WwanFlags *Flags)
{
  if (!WwanSetting) {
    Flags->WwanOff = TRUE;
    Flags->PowerSequenceNeeded = TRUE;
  }
  if ((Flag & 1) != 0) {
    Flags->PowerSequenceNeeded = TRUE;
    Flags->WwanOff = FALSE;
  }
  UINT8 State = ComputeFlaggedRadioState(Byte, WwanSetting, Flag);
  if (RadioOn(State)) {
    Flags->WwanOff = FALSE;
    Flags->PowerSequenceNeeded = FALSE;
  }
  return State;
}

UINT8 ComputeGpsState(UINT8 Byte, CONST ZR_WIRELESS_DEVS &Devs, UINT8 Flag, UINT32 ModuleAction, UINT32 Variant,
                      WwanFlags *Flags)
{
  Byte = (Byte == 0) ? kFreshGpsState : Byte;
  BOOLEAN GpsSetting = (Devs.Gps == 1);
  if ((ModuleAction == kWwanGpsCombo) && (Variant == kGpsOwnEnableVariant)) {
    Byte = SetBit(Byte, kStateUserEnable, GpsSetting);
    if (GpsSetting) {
      Flags->WwanOff = FALSE;
      if ((Devs.Wwan == 0) && ((Flag & 1) == 0)) {
        Flags->PowerSequenceNeeded = FALSE;
      }
    }
  } else if (ModuleAction == kWwanGpsCombo) {
    Byte = SetBit(Byte, kStateUserEnable, Devs.Wwan == 1);
  } else if (ModuleAction == kGpsOnly) {
    Byte = SetBit(Byte, kStateUserEnable, GpsSetting);
    if (!GpsSetting) {
      Flags->WwanOff = TRUE;
      Flags->PowerSequenceNeeded = TRUE;
    }
  }
  Byte = WithOnBit(SetBit(Byte, kStateModuleFlag, (Flag & 1) != 0));
  if (RadioOn(Byte)) {
    Flags->WwanOff = FALSE;
    Flags->PowerSequenceNeeded = FALSE;
  }
  return Byte;
}

BOOLEAN Bank0ChecksumRange(UINT8 Index, UINT8 *First, UINT8 *Last)
{
  if ((Index >= 0x10) && (Index <= 0x2D)) {
    *First = 0x10;
    *Last = 0x2E;
    return TRUE;
  }
  if ((Index >= 0x40) && (Index <= 0x6D)) {
    *First = 0x40;
    *Last = 0x6E;
    return TRUE;
  }
  return FALSE;
}

UINT16 Bank0Checksum(Zr::ByteView Bytes)
{
  UINT16 Sum = 0;
  for (UINT8 Byte : Bytes) {
    Sum = static_cast<UINT16>(Sum + Byte);
  }
  return Sum;
}

EFI_STATUS RadioDeviceTable::Find(UINT8 Kind, RadioDeviceEntry **Entry, UINT8 **IndexByte) const
{
  if (!Usable() || (Kind < kKindWlan) || (Kind > kKindWiGig)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 *Index = &mArea[Area::kIndexBytes + Kind - 1];
  if (IndexByte != nullptr) {
    *IndexByte = Index;
  }
  UINTN Number = *Index & kIndexNumberMask;
  // The area is shared: an index that names no entry of the six is not followed.
  if ((*Index < kIndexValid) || (Number >= Area::kEntryCount)) {
    return EFI_INVALID_PARAMETER;
  }
  *Entry = reinterpret_cast<RadioDeviceEntry *>(&mArea[Area::kEntries + Number * sizeof(RadioDeviceEntry)]);
  return EFI_SUCCESS;
}

EFI_STATUS RadioDeviceTable::Add(UINT8 Kind, UINT8 TypeCode, UINT8 SubCode, CONST UINT16 (&Ids)[4], UINT8 LinkKind,
                                 RadioDeviceEntry **Entry)
{
  if (!Usable() || (Kind < kKindWlan) || (Kind > kKindWiGig)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 *Index = nullptr;
  RadioDeviceEntry *Found = nullptr;
  BOOLEAN Created = EFI_ERROR(Find(Kind, &Found, &Index));
  if (Index == nullptr) {
    return EFI_INVALID_PARAMETER;  // Find names the index byte of every kind that passed the check above
  }
  if (Created) {
    UINT8 &Count = mArea[Area::kCount];
    if (Count >= Area::kEntryCount) {
      return EFI_OUT_OF_RESOURCES;
    }
    *Index = static_cast<UINT8>(Count | kIndexAllocated);
    Found = reinterpret_cast<RadioDeviceEntry *>(&mArea[Area::kEntries + Count * sizeof(RadioDeviceEntry)]);
    Count++;
    Found->TypeCode = TypeCode;
    Found->SubCode = SubCode;
  }

  BOOLEAN Linked = FALSE;
  RadioDeviceEntry *Partner = nullptr;
  UINT8 *PartnerIndex = nullptr;
  UINT8 PartnerKind = LinkKind & 0x7F;
  if ((PartnerKind != 0) && !EFI_ERROR(Find(PartnerKind, &Partner, &PartnerIndex))) {
    if (((LinkKind & kLinkOnlyToLinked) == 0) || ((*PartnerIndex & kIndexLinked) != 0)) {
      *Index |= kIndexLinked;
      Linked = TRUE;
    }
  }

  if (Created) {
    if (Linked) {
      Found->Sequence = Partner->Sequence;
    } else {
      Found->Sequence = (*mNextSequence)++;
    }
  }
  for (UINTN Slot = 0; Slot < 4; Slot++) {
    if (Ids[Slot] != 0) {
      Found->Id[Slot] = Ids[Slot];
    }
  }
  if (Entry != nullptr) {
    *Entry = Found;
  }
  return EFI_SUCCESS;
}

EFI_STATUS RadioDeviceTable::WlanIds(UINT32 *VidDid, UINT32 *SubsystemId) const
{
  RadioDeviceEntry *Entry = nullptr;
  EFI_STATUS Status = Find(kKindWlan, &Entry);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *VidDid = Entry->Id[0] + (static_cast<UINT32>(Entry->Id[1]) << 16);
  *SubsystemId = Entry->Id[2] + (static_cast<UINT32>(Entry->Id[3]) << 16);
  return EFI_SUCCESS;
}

BOOLEAN RecordBluetooth(ZR_WIRELESS_DEV_ID *Record, UINT8 Type, UINT32 UsbId, UINT32 WlanVidDid, UINT32 WlanSubsystemId)
{
  Record->WlanId = WlanVidDid;
  Record->WlanSubsystemId = WlanSubsystemId;
  Record->BluetoothUsbId = UsbId;
  CONST WirelessModuleRow *Module = FindWirelessModule(WlanVidDid, WlanSubsystemId);
  Record->BluetoothKind =
    ((Module != nullptr) && (Module->BluetoothOnModule == 1)) ? kBluetoothOnWlan : kBluetoothSeparate;
  switch (Type) {
  case kBluetoothFound: Record->BluetoothPresent = 1; return FALSE;
  case kBluetoothNone:
    Record->BluetoothUsbId = 0;
    Record->BluetoothPresent = 0;
    return TRUE;
  case kBluetoothFactoryDisabled:
    Record->BluetoothKind = kBluetoothSeparate;
    Record->BluetoothPresent = 1;
    return FALSE;
  default: return FALSE;
  }
}

VOID RecordWwan(ZR_WIRELESS_DEV_ID *Record, UINT8 Action, UINT8 Bus, UINT32 Id1, UINT32 Id2, UINT32 Id3, UINT8 *EcD7)
{
  Record->WwanId1 = Id1;
  Record->WwanBus = Bus;
  Record->WwanId2 = Id2;
  Record->WwanId3 = Id3;
  Record->TileModule = 0;
  *EcD7 = static_cast<UINT8>(*EcD7 & ~kEcTileBits);
  switch (Action) {
  case kWwanGpsCombo:
    Record->WwanGpsCombo = 1;
    Record->WwanAlternateId = Id1;
    Record->WwanOnly = 0;
    Record->GpsOnly = 0;
    break;
  case kWwanOnly:
    Record->WwanOnly = 1;
    Record->GpsOnly = 0;
    Record->WwanGpsCombo = 0;
    Record->WwanAlternateId = 0;
    break;
  case kGpsOnly:
    Record->WwanOnly = 0;
    Record->GpsOnly = 1;
    Record->WwanAlternateId = Id1;
    Record->WwanId1 = 0;
    Record->WwanGpsCombo = 0;
    Record->WwanId2 = 0;
    Record->WwanId3 = 0;
    break;
  case kRfidTag:
  case kNoModule:
  case kTileModule:
    Record->WwanOnly = 0;
    Record->GpsOnly = 0;
    Record->WwanGpsCombo = 0;
    Record->WwanId1 = 0;
    Record->WwanAlternateId = 0;
    Record->WwanBus = 0;
    Record->WwanId2 = 0;
    Record->WwanId3 = 0;
    if (Action == kTileModule) {
      Record->TileModule = 1;
      *EcD7 |= kEcTileBits;
    }
    break;
  case kFactoryDisabled:
    Record->WwanId1 = 0;
    Record->WwanAlternateId = 0;
    Record->WwanGpsCombo = 0;
    Record->WwanBus = 0;
    Record->WwanOnly = 0;
    Record->GpsOnly = 0;
    break;
  default: break;
  }
}

BOOLEAN IsStoredGpsOnly(CONST ZR_WIRELESS_DEV_ID &Record)
{
  return (Record.GpsOnly == 1) && (Record.WwanAlternateId != 0) && (Record.WwanOnly == 0) && (Record.WwanGpsCombo == 0);
}

}  // namespace Radio
