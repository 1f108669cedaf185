/** @file
  The platform's SMBIOS completion service on EDK II's SMBIOS protocol.

  Added records are built from the board data driver's templates. Field
  updates change every record of the type. What each (type, offset) takes:
    numbers: the field's own width (type 0 offset 10 the low dword of the
      characteristics; offset 18 the two extension bytes; offset 22 the EC
      release as major = bits 15..8, minor = bits 7..0; 3/5 one byte; 4/20
      one word)
    strings: the text replaces the field's string (types 1/26, 17/25), the
      type 2 version takes the EC release as a hex text
    17/16 and 17/17: the locator tables, one entry per memory device
    17/23: the twelve bytes would land on string numbers; left alone
**/

#include "BoardPlatformDxe.h"

extern "C" {
#include <IndustryStandard/SmBios.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/Smbios.h>
#include <Protocol/SmbiosUpdate.h>
}

namespace {

constexpr UINTN kMaxRecord = 1024;
constexpr UINTN kMaxHandles = 16;

EFI_SMBIOS_PROTOCOL *Smbios()
{
  EFI_SMBIOS_PROTOCOL *Protocol = nullptr;
  gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Protocol));
  return Protocol;
}

/// A record being rebuilt: formatted area and its strings, NUL-separated.
struct RecordBuffer {
  UINT8 Bytes[kMaxRecord];
  UINTN FormattedSize;
  UINTN StringsSize;  ///< without the final NUL
  UINT8 StringCount;
};

VOID LoadRecord(const EFI_SMBIOS_TABLE_HEADER *Header, RecordBuffer *Record)
{
  ZeroMem(Record, sizeof(*Record));
  Record->FormattedSize = Header->Length;
  CopyMem(Record->Bytes, Header, Header->Length);
  const CHAR8 *Strings = reinterpret_cast<const CHAR8 *>(Header) + Header->Length;
  UINTN At = 0;
  while (Strings[At] != 0) {
    UINTN Length = AsciiStrLen(&Strings[At]) + 1;
    if (Record->FormattedSize + At + Length + 1 >= kMaxRecord) {
      break;
    }
    CopyMem(&Record->Bytes[Record->FormattedSize + At], &Strings[At], Length);
    At += Length;
    Record->StringCount++;
  }
  Record->StringsSize = At;
}

/// Appends Text as a new string and returns its number (0 when it did not fit).
UINT8 AppendString(RecordBuffer *Record, const CHAR8 *Text)
{
  UINTN Length = AsciiStrLen(Text) + 1;
  UINTN At = Record->FormattedSize + Record->StringsSize;
  if ((Length == 1) || (At + Length + 2 > kMaxRecord)) {
    return 0;
  }
  CopyMem(&Record->Bytes[At], Text, Length);
  Record->StringsSize += Length;
  return ++Record->StringCount;
}

/// Points field Offset at a new copy of Text (old strings stay, unreferenced).
VOID SetString(RecordBuffer *Record, UINTN Offset, const CHAR8 *Text)
{
  if (Offset < Record->FormattedSize) {
    Record->Bytes[Offset] = AppendString(Record, Text);
  }
}

EFI_STATUS Store(EFI_SMBIOS_HANDLE Handle, RecordBuffer *Record)
{
  // Two NULs end the strings (both already zero in the buffer).
  if (Record->StringsSize == 0) {
    Record->StringsSize = 1;
  }
  EFI_SMBIOS_PROTOCOL *Protocol = Smbios();
  if (Handle != SMBIOS_HANDLE_PI_RESERVED) {
    Protocol->Remove(Protocol, Handle);
  }
  return Protocol->Add(Protocol, nullptr, &Handle, reinterpret_cast<EFI_SMBIOS_TABLE_HEADER *>(Record->Bytes));
}

UINTN HandlesOfType(UINT8 Type, EFI_SMBIOS_HANDLE (&Handles)[kMaxHandles])
{
  EFI_SMBIOS_PROTOCOL *Protocol = Smbios();
  EFI_SMBIOS_HANDLE Handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TYPE Wanted = Type;
  EFI_SMBIOS_TABLE_HEADER *Header = nullptr;
  UINTN Count = 0;
  while ((Count < kMaxHandles) && !EFI_ERROR(Protocol->GetNext(Protocol, &Handle, &Wanted, &Header, nullptr))) {
    Handles[Count++] = Handle;
  }
  return Count;
}

BOOLEAN Load(EFI_SMBIOS_HANDLE Handle, RecordBuffer *Record)
{
  EFI_SMBIOS_PROTOCOL *Protocol = Smbios();
  EFI_SMBIOS_HANDLE Search = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER *Header = nullptr;
  while (!EFI_ERROR(Protocol->GetNext(Protocol, &Search, nullptr, &Header, nullptr))) {
    if (Search == Handle) {
      LoadRecord(Header, Record);
      return TRUE;
    }
  }
  return FALSE;
}

VOID PutLe(RecordBuffer *Record, UINTN Offset, UINT64 Value, UINTN Width)
{
  for (UINTN Index = 0; (Index < Width) && (Offset + Index < Record->FormattedSize); Index++) {
    Record->Bytes[Offset + Index] = static_cast<UINT8>(Value >> (8 * Index));
  }
}

/// Applies one field update to one record; FALSE when the pair takes nothing.
BOOLEAN ApplyField(RecordBuffer *Record, UINTN DeviceIndex, UINT8 Type, UINTN Offset, const VOID *Data)
{
  const UINT8 *Bytes = static_cast<const UINT8 *>(Data);
  // Only the pairs that take a dword read four bytes.
  auto Dword = [Data]() {
    UINT32 Value = 0;
    CopyMem(&Value, Data, sizeof(Value));
    return Value;
  };
  switch ((static_cast<UINT32>(Type) << 16) | static_cast<UINT32>(Offset)) {
  case (0u << 16) | 10: PutLe(Record, 10, Dword(), 4); return TRUE;
  case (0u << 16) | 18: PutLe(Record, 18, Bytes[0] | (Bytes[1] << 8), 2); return TRUE;
  case (0u << 16) | 22:
    PutLe(Record, 22, (Dword() >> 8) & 0xFF, 1);
    PutLe(Record, 23, Dword() & 0xFF, 1);
    return TRUE;
  case (1u << 16) | 26:
  case (17u << 16) | 25: SetString(Record, Offset, static_cast<const CHAR8 *>(Data)); return TRUE;
  case (2u << 16) | 6: {
    CHAR8 Text[16];
    AsciiSPrint(Text, sizeof(Text), "%X", Dword());
    SetString(Record, Offset, Text);
    return TRUE;
  }
  case (3u << 16) | 5: PutLe(Record, 5, Bytes[0], 1); return TRUE;
  case (4u << 16) | 20: PutLe(Record, 20, Bytes[0] | (Bytes[1] << 8), 2); return TRUE;
  case (17u << 16) | 16: {
    const auto *Entries = static_cast<const ZR_MEMORY_LOCATOR_ENTRY *>(Data);
    for (UINTN Index = 0; Index < ZR_MEMORY_LOCATOR_COUNT; Index++) {
      if ((Entries[Index].Instance == DeviceIndex) && (Entries[Index].Text != nullptr)) {
        SetString(Record, Offset, Entries[Index].Text);
      }
    }
    return TRUE;
  }
  case (17u << 16) | 17: {
    const auto *Texts = static_cast<CONST CHAR8 *const *>(Data);
    if ((DeviceIndex < ZR_MEMORY_LOCATOR_COUNT) && (Texts[DeviceIndex] != nullptr)) {
      SetString(Record, Offset, Texts[DeviceIndex]);
    }
    return TRUE;
  }
  default: return FALSE;
  }
}

EFI_STATUS EFIAPI UpdateSmbiosField(UINT8 Type, UINTN Offset, VOID *Data)
{
  if (Data == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_SMBIOS_HANDLE Handles[kMaxHandles];
  UINTN Count = HandlesOfType(Type, Handles);
  BOOLEAN Taken = FALSE;
  for (UINTN Index = 0; Index < Count; Index++) {
    RecordBuffer *Record = static_cast<RecordBuffer *>(AllocatePool(sizeof(RecordBuffer)));
    if (Record == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    if (Load(Handles[Index], Record) && ApplyField(Record, Index, Type, Offset, Data)) {
      Store(Handles[Index], Record);
      Taken = TRUE;
    }
    FreePool(Record);
  }
  DEBUG((DEBUG_INFO, "ZR-SMBIOS update type=%u offset=%u records=%u%a\n", Type, (UINT32)Offset, (UINT32)Count,
         (Count != 0 && !Taken) ? " (left alone)" : ""));
  return (Count == 0) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

VOID CopyName(RecordBuffer *Record, UINTN Offset, const CHAR8 (&Name)[32])
{
  CHAR8 Text[33] = {};
  CopyMem(Text, Name, 32);
  SetString(Record, Offset, Text);
}

EFI_STATUS EFIAPI AddSmbiosRecord(UINT8 Type, VOID *Template)
{
  if (Template == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  RecordBuffer *Record = static_cast<RecordBuffer *>(AllocateZeroPool(sizeof(RecordBuffer)));
  if (Record == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = EFI_UNSUPPORTED;
  Record->Bytes[0] = Type;
  switch (Type) {
  case 8: {
    const auto *Port = static_cast<const ZR_SMBIOS_PORT_TEMPLATE *>(Template);
    Record->FormattedSize = Record->Bytes[1] = 9;
    CopyName(Record, 4, Port->InternalReference);
    Record->Bytes[5] = Port->InternalConnectorType;
    CopyName(Record, 6, Port->ExternalReference);
    Record->Bytes[7] = Port->ExternalConnectorType;
    Record->Bytes[8] = Port->PortType;
    break;
  }
  case 9: {
    const auto *Slot = static_cast<const ZR_SMBIOS_SLOT_TEMPLATE *>(Template);
    Record->FormattedSize = Record->Bytes[1] = 0x11;
    CopyName(Record, 4, Slot->Designation);
    CopyMem(&Record->Bytes[5], &Slot->SlotType, 0x11 - 5);  // the template's fields follow SMBIOS order
    break;
  }
  case 41: {
    const auto *Device = static_cast<const ZR_SMBIOS_ONBOARD_DEVICE_TEMPLATE *>(Template);
    Record->FormattedSize = Record->Bytes[1] = 0x0B;
    CopyName(Record, 4, Device->ReferenceDesignation);
    CopyMem(&Record->Bytes[5], &Device->DeviceType, 0x0B - 5);
    break;
  }
  default: break;
  }
  if (Record->FormattedSize != 0) {
    Status = Store(SMBIOS_HANDLE_PI_RESERVED, Record);
  }
  DEBUG((DEBUG_INFO, "ZR-SMBIOS add type=%u: %r\n", Type, Status));
  FreePool(Record);
  return Status;
}

constinit ZR_SMBIOS_UPDATE_PROTOCOL mSmbiosUpdate = {AddSmbiosRecord, UpdateSmbiosField};

}  // namespace

VOID InstallSmbiosUpdate()
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrSmbiosUpdateProtocolGuid, &mSmbiosUpdate, nullptr);
  DEBUG((DEBUG_INFO, "ZR-SMBIOS update service installed: %r\n", Status));
}
