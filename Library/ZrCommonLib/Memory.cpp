/** @file
  Buffer comparison and copying with explicit sizes, and pool allocation
  into empty pointers.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrCommonLib.h>
}

extern "C" BOOLEAN EFIAPI BuffersEqual(CONST VOID *A, UINTN SizeA, CONST VOID *B, UINTN SizeB)
{
  if ((A == nullptr) && (B == nullptr)) {
    return TRUE;
  }
  if ((A == nullptr) || (B == nullptr) || (SizeA != SizeB)) {
    return FALSE;
  }
  if ((SizeA == 0) || (A == B)) {
    return TRUE;
  }
  return CompareMem(A, B, SizeA) == 0;
}

extern "C" VOID EFIAPI CopyMemBounded(VOID *Dest, UINTN DestSize, CONST VOID *Src, UINTN SrcSize)
{
  if ((Dest == nullptr) || (DestSize == 0) || (Src == nullptr) || (SrcSize == 0) || (Dest == Src)) {
    return;
  }
  CopyMem(Dest, Src, (DestSize < SrcSize) ? DestSize : SrcSize);
}

extern "C" EFI_STATUS EFIAPI CopyMemReversed(UINT8 *Dest, UINTN DestSize, CONST UINT8 *Src, UINTN SrcSize)
{
  if ((Dest == nullptr) || (Src == nullptr) || (DestSize == 0) || (SrcSize == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  if (DestSize != SrcSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  CopyMemBounded(Dest, DestSize, Src, SrcSize);
  for (UINTN Low = 0, High = DestSize - 1; Low < High; Low++, High--) {
    UINT8 Byte = Dest[Low];
    Dest[Low] = Dest[High];
    Dest[High] = Byte;
  }
  return EFI_SUCCESS;
}

extern "C" VOID EFIAPI FreeAndNull(VOID **Pointer)
{
  if ((Pointer == nullptr) || (*Pointer == nullptr)) {
    return;
  }
  FreePool(*Pointer);
  *Pointer = nullptr;
}

namespace {

EFI_STATUS AllocateInto(VOID **Pointer, UINTN Size, VOID *(EFIAPI *Allocate)(UINTN))
{
  // An occupied pointer is never overwritten: its buffer would leak.
  if ((Pointer == nullptr) || (*Pointer != nullptr) || (Size == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  *Pointer = Allocate(Size);
  return (*Pointer == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI AllocateZeroPoolInto(VOID **Pointer, UINTN Size)
{
  return AllocateInto(Pointer, Size, AllocateZeroPool);
}

extern "C" EFI_STATUS EFIAPI AllocateRuntimeZeroPoolInto(VOID **Pointer, UINTN Size)
{
  return AllocateInto(Pointer, Size, AllocateRuntimeZeroPool);
}
