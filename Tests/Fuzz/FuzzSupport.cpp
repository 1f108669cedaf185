/** @file
  The few firmware library routines that the parsers call, over the host C
  library, so that the sanitizers see every byte they touch.
**/

extern "C" {
#include <Uefi.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
}

#include "HostLibc.h"

extern "C" VOID *EFIAPI CopyMem(VOID *Dest, CONST VOID *Src, UINTN Length)
{
  return (Length == 0) ? Dest : memmove(Dest, Src, Length);
}

extern "C" INTN EFIAPI CompareMem(CONST VOID *A, CONST VOID *B, UINTN Length)
{
  return (Length == 0) ? 0 : memcmp(A, B, Length);
}

extern "C" VOID *EFIAPI ZeroMem(VOID *Buffer, UINTN Length)
{
  return (Length == 0) ? Buffer : memset(Buffer, 0, Length);
}

extern "C" VOID *EFIAPI AllocateZeroPool(UINTN Size)
{
  return calloc(1, (Size == 0) ? 1 : Size);
}

extern "C" VOID *EFIAPI AllocatePool(UINTN Size)
{
  return malloc((Size == 0) ? 1 : Size);
}

extern "C" VOID EFIAPI FreePool(VOID *Buffer)
{
  free(Buffer);
}
