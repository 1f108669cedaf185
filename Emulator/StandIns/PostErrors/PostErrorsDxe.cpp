/** @file
  The platform's DXE side of the POST errors: the list of error reports
  collected in DXE (the error codes of the maker that drivers report, and
  those of fw_cfg opt/zr/post-errors/dxe), and the publication
  of ACPI memory buffers under four-character names. A registered buffer is
  logged when it is registered and dumped, as ZR-ACPI-BUFFER lines, a
  moment after LatePostPhase, when its writers are done.
**/

#include "ReportSpec.h"
#include "../StatusCodeLog/StatusCodeListener.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiNamedBuffer.h>
#include <Protocol/ErrorReportList.h>
#include <Protocol/ReportStatusCodeHandler.h>
}

namespace {

constexpr UINTN kMaxBuffers = 8;
constexpr UINTN kDumpBytesPerLine = 32;
constexpr UINT64 kDumpDelay100ns = 100 * 10000;  // 100 ms

struct NamedBuffer {
  UINT32 Signature;
  UINT32 Address;
  UINT32 Size;
};

constinit LIST_ENTRY mReports = INITIALIZE_LIST_HEAD_VARIABLE(mReports);
constinit NamedBuffer mBuffers[kMaxBuffers] = {};
constinit UINTN mBufferCount = 0;
constinit VOID *mLateRegistration = nullptr;
constinit VOID *mRouterRegistration = nullptr;
constinit BOOLEAN mListening = FALSE;

VOID AddReport(UINT32 Type, UINT32 Value)
{
  auto *Node = static_cast<ZR_ERROR_REPORT_LIST_NODE *>(AllocateZeroPool(sizeof(ZR_ERROR_REPORT_LIST_NODE)));
  if (Node == nullptr) {
    return;
  }
  Node->Record = {Type, Value};
  InsertTailList(&mReports, &Node->Link);
}

/// Every error code reported in DXE is logged; the maker's join the list.
EFI_STATUS EFIAPI OnStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32, EFI_GUID *,
                               EFI_STATUS_CODE_DATA *)
{
  if ((Type & EFI_STATUS_CODE_TYPE_MASK) != EFI_ERROR_CODE) {
    return EFI_SUCCESS;
  }
  DEBUG((DEBUG_INFO, "ZR-POSTERR reported type=0x%08x value=0x%08x\n", Type, Value));
  if ((Value >> 24) == 0xF0) {
    AddReport(Type, Value);
  }
  return EFI_SUCCESS;
}

VOID EFIAPI ListenToStatusCodes(EFI_EVENT Event, VOID *)
{
  if (mListening) {
    return;
  }
  mListening = !EFI_ERROR(ListenToStatusCodesUntilExit(OnStatusCode, TPL_CALLBACK));
  if ((Event != nullptr) && mListening) {
    gBS->CloseEvent(Event);
  }
}

EFI_STATUS EFIAPI RegisterBuffer(ZR_ACPI_NAMED_BUFFER_PROTOCOL *, UINT32 Signature, UINT32 Address, UINT32 Size)
{
  if (mBufferCount == kMaxBuffers) {
    return EFI_OUT_OF_RESOURCES;
  }
  mBuffers[mBufferCount++] = {Signature, Address, Size};
  DEBUG((DEBUG_INFO, "ZR-ACPI register %c%c%c%c address=0x%08x size=0x%x\n", Signature & 0xFF, (Signature >> 8) & 0xFF,
         (Signature >> 16) & 0xFF, Signature >> 24, Address, Size));
  return EFI_SUCCESS;
}

constinit ZR_ACPI_NAMED_BUFFER_PROTOCOL mNamedBuffers = {nullptr, RegisterBuffer};

VOID DumpBuffer(const NamedBuffer &Buffer)
{
  constexpr CHAR8 kHex[] = "0123456789abcdef";
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Buffer.Address));
  for (UINTN Offset = 0; Offset < Buffer.Size; Offset += kDumpBytesPerLine) {
    CHAR8 Line[2 * kDumpBytesPerLine + 1] = {};
    UINTN Count = MIN(kDumpBytesPerLine, Buffer.Size - Offset);
    for (UINTN Index = 0; Index < Count; Index++) {
      Line[2 * Index] = kHex[Bytes[Offset + Index] >> 4];
      Line[2 * Index + 1] = kHex[Bytes[Offset + Index] & 0xF];
    }
    DEBUG((DEBUG_INFO, "ZR-ACPI-BUFFER %c%c%c%c %05x %a\n", Buffer.Signature & 0xFF, (Buffer.Signature >> 8) & 0xFF,
           (Buffer.Signature >> 16) & 0xFF, Buffer.Signature >> 24, (UINT32)Offset, Line));
  }
  DEBUG((DEBUG_INFO, "ZR-ACPI-BUFFER %c%c%c%c end\n", Buffer.Signature & 0xFF, (Buffer.Signature >> 8) & 0xFF,
         (Buffer.Signature >> 16) & 0xFF, Buffer.Signature >> 24));
}

VOID EFIAPI OnDumpTimer(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  for (UINTN Index = 0; Index < mBufferCount; Index++) {
    DumpBuffer(mBuffers[Index]);
  }
}

VOID EFIAPI OnLatePostPhase(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  EFI_EVENT Timer = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnDumpTimer, nullptr, &Timer))) {
    gBS->SetTimer(Timer, TimerRelative, kDumpDelay100ns);
  }
}

VOID LoadReports()
{
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  if (RETURN_ERROR(QemuFwCfgFindFile("opt/zr/post-errors/dxe", &Item, &Size)) || (Size == 0) || (Size > 4096)) {
    return;
  }
  CHAR8 *Text = static_cast<CHAR8 *>(AllocatePool(Size));
  if (Text == nullptr) {
    return;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Text);
  PostErrors::ReportSpec Reports[PostErrors::kMaxReports];
  UINTN Count = PostErrors::ParseReports(Text, Size, Reports);
  FreePool(Text);
  for (UINTN Index = 0; Index < Count; Index++) {
    AddReport(Reports[Index].Type, Reports[Index].Value);
    DEBUG((DEBUG_INFO, "ZR-POSTERR dxe type=0x%08x value=0x%08x\n", Reports[Index].Type, Reports[Index].Value));
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI PostErrorsDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  LoadReports();
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrErrorReportListProtocolGuid, &mReports,
                                                             &gZrAcpiNamedBufferProtocolGuid, &mNamedBuffers, nullptr);
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnLatePostPhase, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(&gZrLatePostPhaseSignalGuid, Event, &mLateRegistration);
  }
  ListenToStatusCodes(nullptr, nullptr);
  if (!mListening &&
      !EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ListenToStatusCodes, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(&gEfiRscHandlerProtocolGuid, Event, &mRouterRegistration);
  }
  return Status;
}
