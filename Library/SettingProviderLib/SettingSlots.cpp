/** @file
  The handler slots every setting provider shares: find the key in the
  provider's map, then read or write that byte of its variable or of the
  variable's "F10Repset" companion through the field-access service.
**/

#include <Zr/Cxx.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SettingProviderLib.h>
}

namespace {

constexpr char16_t RepsetSuffix[] = u"F10Repset";

CONST CHAR16 *RepsetSuffix_c16()
{
  return reinterpret_cast<CONST CHAR16 *>(RepsetSuffix);
}

BOOLEAN IsGetSlot(ZR_SETTING_SLOT Slot)
{
  return (Slot == ZrSettingSlotGet) || (Slot == ZrSettingSlotGetRepset);
}

BOOLEAN IsRepsetSlot(ZR_SETTING_SLOT Slot)
{
  return (Slot == ZrSettingSlotGetRepset) || (Slot == ZrSettingSlotSetRepset);
}

}  // namespace

extern "C" CONST ZR_FIELD_MAP_ENTRY *EFIAPI FindFieldMapEntry(CONST ZR_FIELD_MAP_ENTRY *Map, UINTN Count, UINT64 Key)
{
  for (UINTN Index = 0; (Map != nullptr) && (Index < Count); Index++) {
    if (Map[Index].Key == Key) {
      return &Map[Index];
    }
  }
  return nullptr;
}

extern "C" CHAR16 *EFIAPI BuildRepsetName(CONST CHAR16 *Name)
{
  if (Name == nullptr) {
    return nullptr;
  }
  UINTN Length = StrnLenS(Name, ZR_REPSET_NAME_LIMIT);
  constexpr UINTN SuffixLength = Zr::CountOf(RepsetSuffix) - 1;
  if (Length >= ZR_REPSET_NAME_LIMIT - SuffixLength) {
    return nullptr;
  }
  UINTN Count = Length + SuffixLength + 1;
  CHAR16 *Result = static_cast<CHAR16 *>(AllocatePool(Count * sizeof(CHAR16)));
  if (Result == nullptr) {
    return nullptr;
  }
  if ((StrnCpyS(Result, Count, Name, Length) != RETURN_SUCCESS) ||
      (StrCatS(Result, Count, RepsetSuffix_c16()) != RETURN_SUCCESS)) {
    FreePool(Result);
    return nullptr;
  }
  return Result;
}

extern "C" EFI_STATUS EFIAPI RunSettingSlot(CONST ZR_SETTING_PROVIDER *Provider,
                                            ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *FieldAccess, ZR_SETTING_SLOT Slot,
                                            UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  if ((Slot != ZrSettingSlotGet) && (Slot != ZrSettingSlotSet) && (Slot != ZrSettingSlotGetRepset) &&
      (Slot != ZrSettingSlotSetRepset)) {
    return EFI_UNSUPPORTED;
  }
  EFI_STATUS Failure = IsGetSlot(Slot) ? EFI_NOT_FOUND : Provider->SetFailure;
  CONST ZR_FIELD_MAP_ENTRY *Entry = FindFieldMapEntry(Provider->Map, Provider->MapCount, Key);
  if (Entry == nullptr) {
    return Failure;
  }
  ZR_VARIABLE_FIELD_OP Op =
    (FieldAccess == nullptr) ? nullptr : (IsGetSlot(Slot) ? FieldAccess->GetField : FieldAccess->SetField);
  if (Op == nullptr) {
    return Failure;
  }

  Zr::PoolPtr<CHAR16> Companion;
  CHAR16 *Name = MutableText(Provider->VariableName);
  if (IsRepsetSlot(Slot)) {
    Companion.Reset(BuildRepsetName(Provider->VariableName));
    if (!Companion) {
      return EFI_OUT_OF_RESOURCES;
    }
    Name = Companion.Get();
  }
  return Op(Obj, Name, Provider->VendorGuid, static_cast<UINTN>(Entry->Offset), Entry->Kind,
            static_cast<UINTN>(Entry->Size), Context);
}

extern "C" BOOLEAN EFIAPI AdjustLastWrittenByte(ZR_BUFFER_WRITER *Writer, INT8 Delta)
{
  // The last byte is only ours to touch when everything appended so far fits.
  if ((Writer == nullptr) || (Writer->Base == nullptr) || (Writer->Overflow != 0) || (Writer->Used == 0) ||
      (Writer->Used > Writer->Capacity)) {
    return FALSE;
  }
  UINT8 &Last = Writer->Base[Writer->Used - 1];
  Last = static_cast<UINT8>(Last + Delta);
  return TRUE;
}

extern "C" BOOLEAN EFIAPI FeatureCodeStartsWith(CONST CHAR16 *Code, CONST CHAR16 *Prefix)
{
  if ((Code == nullptr) || (Prefix == nullptr)) {
    return FALSE;
  }
  for (; *Prefix != 0; Prefix++, Code++) {
    if (*Code != *Prefix) {
      return FALSE;
    }
  }
  return TRUE;
}
