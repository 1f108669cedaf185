/** @file
  ME events in the platform's event log (one EventLogRecord per status
  code, repeated events suppressed) and the "MEFWRec" OEM string added to
  SMBIOS at EndOfDxe.
**/

#include "EngineReflash.h"

extern "C" {
#include <Guid/EventLogRecord.h>
#include <Guid/StatusCodeDataTypeId.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/EventLogReader.h>
#include <Protocol/Smbios.h>
#include <Protocol/StatusCode.h>
}

namespace EngineReflash {

namespace {

constexpr UINTN kEventLogFeature = 2;
constexpr UINTN kNewestRecords = 2;
constexpr CHAR8 kMarker[] = "MEFWRec";

constinit EFI_STATUS_CODE_PROTOCOL *gStatusCode = nullptr;
constinit EFI_SMBIOS_PROTOCOL *gSmbios = nullptr;

BOOLEAN IsDuplicateMeEvent(UINT8 Code, UINT8 Qualifier)
{
  ZR_EVENT_LOG_READER_PROTOCOL *Reader = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrEventLogReaderProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Reader)))) {
    return FALSE;
  }
  Zr::PoolPtr<ZR_EVENT_LOG_RECORD> Records;
  UINTN Count = kNewestRecords;
  if (EFI_ERROR(Reader->GetNewestRecords(Records.Slot(), &Count)) || !Records) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < MIN(Count, kNewestRecords); Index++) {
    const ZR_EVENT_LOG_RECORD &Record = Records[Index];
    if ((Record.Category == ZR_EVENT_CATEGORY_ME) && (Record.Code == Code) && (Record.Qualifier == Qualifier)) {
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS ReportEventRecord(const ZR_EVENT_LOG_RECORD &Record)
{
  if ((gBS == nullptr) || (gBS->LocateProtocol == nullptr)) {
    return EFI_UNSUPPORTED;
  }
  if ((gStatusCode == nullptr) && EFI_ERROR(gBS->LocateProtocol(&gEfiStatusCodeRuntimeProtocolGuid, nullptr,
                                                                reinterpret_cast<VOID **>(&gStatusCode)))) {
    gStatusCode = nullptr;
    return EFI_UNSUPPORTED;
  }
  ZR_EVENT_RECORD_STATUS_DATA Data = {};
  Data.Header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  Data.Header.Size = sizeof(ZR_EVENT_LOG_RECORD);
  CopyGuid(&Data.Header.Type, &gEfiStatusCodeSpecificDataGuid);
  Data.Record = Record;
  return gStatusCode->ReportStatusCode(ZR_EVENT_RECORD_STATUS_TYPE, ZR_EVENT_RECORD_STATUS_VALUE, 0,
                                       const_cast<EFI_GUID *>(&gEfiCallerIdGuid), &Data.Header);
}

}  // namespace

EFI_STATUS LogMeEvent(UINT8 Code, UINT8 Qualifier)
{
  if (!IsPlatformFeatureSupported(kEventLogFeature)) {
    return EFI_UNSUPPORTED;
  }
  ZR_EVENT_LOG_RECORD Record = {};
  Record.Category = ZR_EVENT_CATEGORY_ME;
  Record.Code = Code;
  Record.Qualifier = Qualifier;
  if (IsDuplicateMeEvent(Code, Qualifier) || !IsPlatformFeatureSupported(kEventLogFeature)) {
    return EFI_UNSUPPORTED;
  }
  return ReportEventRecord(Record);
}

VOID CacheSmbios()
{
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gSmbios)))) {
    gSmbios = nullptr;
  }
}

VOID EFIAPI AppendMeSmbiosMarker(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  if (gSmbios == nullptr) {
    return;
  }
  EFI_SMBIOS_HANDLE Handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TYPE Type = EFI_SMBIOS_TYPE_OEM_STRINGS;
  EFI_SMBIOS_TABLE_HEADER *Old = nullptr;
  if (EFI_ERROR(gSmbios->GetNext(gSmbios, &Handle, &Type, &Old, nullptr)) || (Old == nullptr)) {
    return;
  }
  // The old strings, each up to its NUL; an empty one ends them early.
  UINT8 Count = reinterpret_cast<const UINT8 *>(Old)[sizeof(EFI_SMBIOS_TABLE_HEADER)];
  const CHAR8 *Cursor = reinterpret_cast<const CHAR8 *>(Old) + Old->Length;
  UINTN StringBytes = 0;
  UINT8 Seen = 0;
  while ((Seen < Count) && (Cursor[StringBytes] != '\0')) {
    while (Cursor[StringBytes] != '\0') {
      StringBytes++;
    }
    StringBytes++;
    Seen++;
  }
  if (Seen < Count) {
    return;  // the record's strings do not match its count; leave it
  }
  UINTN Size = Old->Length + StringBytes + sizeof kMarker + 1;
  Zr::PoolPtr<UINT8> Record = Zr::AllocateZeroed<UINT8>(Size);
  if (!Record) {
    return;
  }
  CopyMem(Record.Get(), Old, Old->Length);
  Record[sizeof(EFI_SMBIOS_TABLE_HEADER)] = static_cast<UINT8>(Count + 1);
  CopyMem(Record.Get() + Old->Length, Cursor, StringBytes);
  CopyMem(Record.Get() + Old->Length + StringBytes, kMarker, sizeof kMarker);
  EFI_SMBIOS_HANDLE OldHandle = Old->Handle;
  if (EFI_ERROR(gSmbios->Remove(gSmbios, OldHandle))) {
    return;
  }
  EFI_SMBIOS_HANDLE NewHandle = SMBIOS_HANDLE_PI_RESERVED;
  gSmbios->Add(gSmbios, gImageHandle, &NewHandle, reinterpret_cast<EFI_SMBIOS_TABLE_HEADER *>(Record.Get()));
}

}  // namespace EngineReflash
