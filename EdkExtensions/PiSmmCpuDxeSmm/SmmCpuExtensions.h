/** @file
  What the SMM CPU driver calls of our additions, and the driver's own
  routines that they take the place of. Included by the driver's header.
**/

#ifndef SMM_CPU_EXTENSIONS_H_
#define SMM_CPU_EXTENSIONS_H_

#ifdef __cplusplus
extern "C" {
#endif

/// From the entry point: the platform's list of loaded SMM images exists.
VOID EnsureSmmImageList(VOID);

/// After the driver's own SMM ReadyToLock work.
VOID SmmViolationReadyToLock(VOID);

/// The driver's page-fault handler, which SmiPFHandler falls back to.
VOID EFIAPI StockSmiPFHandler(IN EFI_EXCEPTION_TYPE InterruptType, IN EFI_SYSTEM_CONTEXT SystemContext);

/// Whether UEFI memory of this type is unmapped from SMM: kept mapped when legacy support is on.
BOOLEAN
IsUefiPageNotPresent(IN EFI_MEMORY_DESCRIPTOR *MemoryMap);

/// The driver's rule which UEFI memory is unmapped from SMM, which IsUefiPageNotPresent falls back to.
BOOLEAN
StockIsUefiPageNotPresent(IN EFI_MEMORY_DESCRIPTOR *MemoryMap);

/// The exception entry of the platform's SMM monitor.
VOID EFIAPI MonitorModeExceptionDispatch(IN EFI_EXCEPTION_TYPE InterruptType, IN EFI_SYSTEM_CONTEXT SystemContext);

#ifdef __cplusplus
}
#endif

#endif
