/** @file
  SMM violations after the lock: the record, and an orderly way out of SMM
  instead of a dead loop that would hang the machine. One processor, the
  holder of the exit latch, sends the others out of SMM through the
  driver's procedure hand-over, reports the record, clears the SMI status
  and leaves with RSM. Switched on by the platform's gate; when it is off,
  or before the lock, the driver's own handling stays.
**/

#include "SmmCpuExtensions.h"
#include "SmmViolationRules.h"

extern "C" {
#include "PiSmmCpuDxeSmm.h"
#include <Guid/StatusCodeDataTypeId.h>
#include <Library/CpuExceptionHandlerLib.h>
#include <Protocol/EventLogQuery.h>
#include <Protocol/SmmStatusCode.h>
#include <Protocol/SmmViolationGate.h>

// The driver's own, defined in its sources without a header declaration.
extern UINTN mSmmShadowStackSize;
extern BOOLEAN mCpuSmmRestrictedMemoryAccess;
}

namespace {

using namespace SmmViolation;

constexpr UINT32 LatchFree = 1;
constexpr UINT32 LatchTaken = 0xFFFFFFFF;
constexpr UINT32 MonitorLockFree = 1;
constexpr UINT32 MonitorLockTaken = 2;
constexpr UINTN AcknowledgePasses = 3;

constexpr UINT8 VectorGeneralProtection = 13;
constexpr UINT8 VectorPageFault = 14;
constexpr UINT8 VectorMachineCheck = 18;

constexpr UINT32 MsrApicBase = 0x1B;
constexpr UINT64 ApicBaseBootProcessor = BIT8;

// The PCH's ACPI and SMI status registers.
constexpr UINT16 PortDelay = 0x80;
constexpr UINT16 Pm1Status = 0x1800;
constexpr UINT16 Pm1StatusBit11 = 0x0800;
constexpr UINT16 SmiEnable = 0x1830;
constexpr UINT16 SmiEnableEndOfSmi = BIT1;
constexpr UINT16 SmiStatus = 0x1834;
constexpr UINT16 SmiStatusApm = 0x0020;
// A software SMI that no handler answers: it is pending when we leave and runs
// the SMM core once more, which finishes what the cut-short SMI left open (its
// in-SMM flag stays set otherwise, and callers outside SMM would call into
// SMRAM directly).
constexpr UINT16 ApmControl = 0xB2;
constexpr UINT8 ApmNoHandler = 0x00;

/// The file GUID of the SMM CPU driver: the caller of its records.
constexpr EFI_GUID CallerGuid = {0xA3FF0EF5, 0x0C28, 0x42F5, {0xB5, 0x44, 0x8C, 0x7D, 0xE1, 0xE8, 0x00, 0x14}};

enum class Answer : UINT8 { Unread, Off, On };

constinit Answer gLogging = Answer::Unread;
constinit BOOLEAN gLocked = FALSE;
constinit LIST_ENTRY *gImageList = nullptr;
constinit UINT64 *gCpuIndexTable = nullptr;
constinit UINT32 *gApicIds = nullptr;
constinit UINTN gCpuCount = 0;
constinit volatile UINT32 gExitLatch = LatchFree;
constinit volatile UINT32 gApsStarted = 0;  // released processors that have begun ApExitSmm
constinit volatile UINT32 gApsInExit = 0;   // released processors that have not left yet
constinit volatile BOOLEAN gMonitorMode = FALSE;
constinit volatile UINT32 gMonitorLock = MonitorLockFree;
constinit ZR_EVENT_LOG_QUERY_PROTOCOL *gEventLogQuery = nullptr;
constinit BOOLEAN gEventLogQueryLocated = FALSE;

template <typename T>
T *LocateSmm(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gSmst->SmmLocateProtocol(Guid, nullptr, &Interface)) ? nullptr : static_cast<T *>(Interface);
}

/// The gate's answer, read once; a missing gate or a failing call means off.
BOOLEAN IsSmmViolationLoggingEnabled()
{
  if (gLogging == Answer::Unread) {
    auto *Gate = LocateSmm<ZR_SMM_VIOLATION_GATE_PROTOCOL>(&gZrSmmViolationGateProtocolGuid);
    BOOLEAN Enabled = FALSE;
    gLogging = ((Gate != nullptr) && !EFI_ERROR(Gate->GetViolationLoggingEnabled(&Enabled)) && Enabled) ? Answer::On
                                                                                                        : Answer::Off;
  }
  return gLogging == Answer::On;
}

/// Waits until Done() holds, at most as long as the rendezvous itself waits for a processor:
/// one that never comes (it faulted too, and stays in its dead loop) must not keep the exit from happening.
template <typename Condition>
VOID WaitForProcessors(Condition Done)
{
  for (UINT64 Timer = StartSyncTimer(); !Done() && !IsSyncTimerTimeout(Timer);) {
    CpuPause();
  }
}

[[noreturn]] VOID ExitSmmWithRsm()
{
  __asm__ __volatile__("rsm" ::: "memory");
  __builtin_unreachable();
}

/// Runs on each released processor: it leaves once the reporter has done its work.
VOID EFIAPI ApExitSmm(VOID *Argument)
{
  UINT64 Index = *static_cast<volatile UINT64 *>(Argument);
  InterlockedIncrement(&gApsStarted);
  while (*mSmmMpSyncData->InsideSmm) {
    CpuPause();
  }
  AsmWriteCr2(0);
  if (Index < gCpuCount) {
    *mSmmMpSyncData->CpuData[Index].Present = TRUE;
  }
  while (*mSmmMpSyncData->AllCpusInSync) {
    CpuPause();
  }
  // An acknowledgement that came after the reporter stopped looking must not
  // outlive this SMI: the next one would take this processor for present.
  if (Index < gCpuCount) {
    *mSmmMpSyncData->CpuData[Index].Present = FALSE;
  }
  InterlockedDecrement(&gApsInExit);
  ExitSmmWithRsm();
}

/// Sends every other processor out of SMM; TRUE in *AllAcknowledged when each one said so.
VOID ForceApsOutOfSmm(BOOLEAN *AllAcknowledged)
{
  if ((InterlockedCompareExchange32(&gExitLatch, LatchFree, LatchTaken) != LatchFree) || (gCpuIndexTable == nullptr)) {
    CpuDeadLoop();  // another processor runs the exit
  }
  UINTN Count = MIN(gSmst->NumberOfCpus, gCpuCount);
  UINTN Own = CpuIndexOf(gApicIds, Count, GetApicId());
  UINT32 Released = 0;
  gApsStarted = 0;
  gApsInExit = 0;
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Index != Own) {
      InterlockedIncrement(&gApsInExit);
      if (EFI_ERROR(gSmst->SmmStartupThisAp(ApExitSmm, Index, &gCpuIndexTable[Index]))) {
        InterlockedDecrement(&gApsInExit);
      } else {
        Released++;
      }
      IoRead16(PortDelay);
    }
  }
  // A released processor takes its Run semaphore, checks that its Busy lock
  // is held and that InsideSmm is still set, and only then calls ApExitSmm.
  // The reset below must not come in between: the processor would stop on
  // the driver's assert, or leave its procedure loop, release a semaphore
  // that no one waits for any more, and stay in SMM.
  WaitForProcessors([Released] { return gApsStarted == Released; });
  for (UINTN Index = 0; Index < Count; Index++) {
    InitializeSpinLock(mSmmMpSyncData->CpuData[Index].Busy);
    *mSmmMpSyncData->CpuData[Index].Run = 0;
    *mSmmMpSyncData->CpuData[Index].Present = FALSE;
  }
  *mSmmMpSyncData->Counter = 0;
  AsmWriteCr2(0);
  *mSmmMpSyncData->InsideSmm = FALSE;
  CpuPause();
  if (Own < Count) {
    *mSmmMpSyncData->CpuData[Own].Present = TRUE;
  }
  for (UINTN Pass = 0; Pass < AcknowledgePasses; Pass++) {
    *AllAcknowledged = TRUE;
    for (UINTN Index = 0; Index < Count; Index++) {
      *AllAcknowledged = *AllAcknowledged && *mSmmMpSyncData->CpuData[Index].Present;
    }
    if (*AllAcknowledged) {
      break;
    }
    IoRead16(PortDelay);
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    *mSmmMpSyncData->CpuData[Index].Present = FALSE;
  }
}

BOOLEAN EventLoggingWanted()
{
  if (!gEventLogQueryLocated) {
    gEventLogQuery = LocateSmm<ZR_EVENT_LOG_QUERY_PROTOCOL>(&gZrEventLogQueryProtocolGuid);
    gEventLogQueryLocated = TRUE;
  }
  return (gEventLogQuery != nullptr) && gEventLogQuery->QueryEventLogging(ZR_EVENT_LOG_CLASS_SMM_SECURITY, 0, 0);
}

EFI_STATUS ReportSmmSecurityEvent(const ZR_EVENT_LOG_RECORD *Record)
{
  if (!EventLoggingWanted()) {
    return EFI_UNSUPPORTED;
  }
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto *StatusCode = LocateSmm<EFI_SMM_STATUS_CODE_PROTOCOL>(&gEfiSmmStatusCodeProtocolGuid);
  if (StatusCode == nullptr) {
    return EFI_UNSUPPORTED;
  }
  VOID *Block = nullptr;
  if (EFI_ERROR(gSmst->SmmAllocatePool(EfiRuntimeServicesData, sizeof(ZR_EVENT_RECORD_STATUS_DATA), &Block))) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *Data = static_cast<ZR_EVENT_RECORD_STATUS_DATA *>(Block);
  Data->Header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  Data->Header.Size = sizeof(ZR_EVENT_LOG_RECORD);
  CopyGuid(&Data->Header.Type, &gEfiStatusCodeSpecificDataGuid);
  Data->Record = *Record;
  EFI_STATUS Status = StatusCode->ReportStatusCode(StatusCode, ZR_EVENT_RECORD_STATUS_TYPE,
                                                   ZR_EVENT_RECORD_STATUS_VALUE, 0, &CallerGuid, &Data->Header);
  gSmst->SmmFreePool(Block);
  return Status;
}

/// Records the violation and leaves SMM; returns only when logging is off.
VOID LogSmmSecurityEventAndExit(UINT8 Code, UINT64 Address)
{
  if (!IsSmmViolationLoggingEnabled()) {
    return;
  }
  BOOLEAN AllAcknowledged = FALSE;
  if (!gMonitorMode) {
    ForceApsOutOfSmm(&AllAcknowledged);
  }
  BOOLEAN BootProcessor = (AsmReadMsr64(MsrApicBase) & ApicBaseBootProcessor) != 0;
  // Only SMRAM is read: after the lock other memory may be unmapped, and a fault here would never end.
  MemoryRange Smram = {mCpuHotPlugData.SmrrBase, mCpuHotPlugData.SmrrSize};
  ZR_EVENT_LOG_RECORD Record =
    BuildRecord(Code, BootProcessor, AllAcknowledged, ImageTagOf(gImageList, Address, Smram));
  ReportSmmSecurityEvent(&Record);

  IoWrite16(Pm1Status, Pm1StatusBit11);
  IoWrite16(SmiStatus, SmiStatusApm);
  IoOr16(SmiEnable, SmiEnableEndOfSmi);
  gExitLatch = LatchFree;
  *mSmmMpSyncData->AllCpusInSync = FALSE;
  // The next SMI must not find a released processor still on its way out:
  // it would be counted present and keep a stale wake-up.
  WaitForProcessors([] { return gApsInExit == 0; });
  IoWrite8(ApmControl, ApmNoHandler);
  ExitSmmWithRsm();
}

VOID EFIAPI SmmMachineCheckHandler(EFI_EXCEPTION_TYPE, EFI_SYSTEM_CONTEXT)
{
  LogSmmSecurityEventAndExit(CodeOutsideSmram, NoAddress);
  CpuDeadLoop();
}

VOID EFIAPI SmmGeneralProtectionHandler(EFI_EXCEPTION_TYPE, EFI_SYSTEM_CONTEXT)
{
  LogSmmSecurityEventAndExit(ForbiddenAccess, NoAddress);
  CpuDeadLoop();
}

PageFault PageFaultOf(EFI_SYSTEM_CONTEXT Context)
{
  UINTN CpuIndex = GetCpuIndex();
  PageFault Fault = {};
  Fault.Address = AsmReadCr2();
  Fault.InstructionFetch = (Context.SystemContextX64->ExceptionData & IA32_PF_EC_ID) != 0;
  Fault.StaticPageTable = mCpuSmmRestrictedMemoryAccess;
  Fault.PhysicalAddressBits = mPhysicalAddressBits;
  Fault.SmrrBase = mCpuHotPlugData.SmrrBase;
  Fault.SmrrSize = mCpuHotPlugData.SmrrSize;
  Fault.GuardPage = mSmmStackArrayBase + EFI_PAGE_SIZE + CpuIndex * (mSmmStackSize + mSmmShadowStackSize);
  Fault.ForbiddenCommBuffer = IsSmmCommBufferForbiddenAddress(Fault.Address);
  return Fault;
}

}  // namespace

extern "C" {

VOID EnsureSmmImageList(VOID)
{
  UINT64 Head = PcdGet64(PcdSmmImageListHead);
  if (Head == 0) {
    auto *Empty = static_cast<LIST_ENTRY *>(AllocatePool(sizeof(LIST_ENTRY)));
    if ((Empty == nullptr) || EFI_ERROR(PcdSet64S(PcdSmmImageListHead, reinterpret_cast<UINTN>(Empty)))) {
      if (Empty != nullptr) {
        FreePool(Empty);
      }
      return;
    }
    InitializeListHead(Empty);
    Head = reinterpret_cast<UINTN>(Empty);
  }
  gImageList = reinterpret_cast<LIST_ENTRY *>(static_cast<UINTN>(Head));
}

VOID SmmViolationReadyToLock(VOID)
{
  gLocked = TRUE;
  if (!IsSmmViolationLoggingEnabled()) {
    return;
  }
  UINTN Count = gSmst->NumberOfCpus;
  gCpuIndexTable = static_cast<UINT64 *>(AllocatePool(Count * sizeof(UINT64)));
  gApicIds = static_cast<UINT32 *>(AllocatePool(Count * sizeof(UINT32)));
  if ((gCpuIndexTable == nullptr) || (gApicIds == nullptr)) {
    return;  // without the table an exit cannot be run: the driver's dead loops stay
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    gCpuIndexTable[Index] = Index;
    gApicIds[Index] = static_cast<UINT32>(gSmmCpuPrivate->ProcessorInfo[Index].ProcessorId);
  }
  gCpuCount = Count;
  mSmmCpuService.RegisterExceptionHandler(&mSmmCpuService, VectorMachineCheck, SmmMachineCheckHandler);
  mSmmCpuService.RegisterExceptionHandler(&mSmmCpuService, VectorGeneralProtection, SmmGeneralProtectionHandler);
}

VOID EFIAPI SmiPFHandler(EFI_EXCEPTION_TYPE InterruptType, EFI_SYSTEM_CONTEXT SystemContext)
{
  if (gLocked && IsSmmViolationLoggingEnabled()) {
    Decision What = ClassifyPageFault(PageFaultOf(SystemContext));
    if (What.What == Action::LogAndExit) {
      DumpCpuContext(InterruptType, SystemContext);
      LogSmmSecurityEventAndExit(What.Code, What.Address);
      CpuDeadLoop();
    }
  }
  StockSmiPFHandler(InterruptType, SystemContext);
}

VOID EFIAPI MonitorModeExceptionDispatch(EFI_EXCEPTION_TYPE InterruptType, EFI_SYSTEM_CONTEXT SystemContext)
{
  while (InterlockedCompareExchange32(&gMonitorLock, MonitorLockFree, MonitorLockTaken) != MonitorLockFree) {
    CpuPause();
  }
  DumpCpuContext(InterruptType, SystemContext);
  gMonitorMode = TRUE;
  Decision What = MonitorModeDecision(static_cast<UINT8>(InterruptType));
  if (What.What == Action::LogAndExit) {
    LogSmmSecurityEventAndExit(What.Code, What.Address);
    CpuDeadLoop();
  }
  if (InterruptType == VectorPageFault) {
    SmiPFHandler(InterruptType, SystemContext);
  }
  gMonitorLock = MonitorLockFree;
  CpuDeadLoop();
}

}  // extern "C"
