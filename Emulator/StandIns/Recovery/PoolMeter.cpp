/** @file
  Peak pool use for make bench: the boot services' AllocatePool and
  FreePool are wrapped, so that each block allocated after the start
  carries a small header with its size. A block from before the start has
  no such header and is freed as it is. Each new peak at least a MiB above
  the last one logged appears as "ZR-BENCH pool peak=<bytes>".
**/

#include "PoolMeter.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

constexpr UINT64 kMagic = 0x5A52504F4F4C4D54ULL;  // "ZRPOOLMT"
constexpr UINT64 kLogStep = SIZE_1MB;

/// Before each metered block; 32 bytes keep the caller's 8-byte alignment.
struct MeterHead {
  UINT64 Magic;
  UINT64 Size;
  UINT64 Check;  // the complement of the head's own address
  UINT64 Reserved;
};
static_assert(sizeof(MeterHead) == 32, "the meter's head is 32 bytes");

constinit EFI_ALLOCATE_POOL gAllocatePool = nullptr;
constinit EFI_FREE_POOL gFreePool = nullptr;
constinit UINT64 gHeld = 0;
constinit UINT64 gPeak = 0;
constinit UINT64 gLogged = 0;

VOID Account(INT64 Change)
{
  EFI_TPL Old = gBS->RaiseTPL(TPL_NOTIFY);
  gHeld += static_cast<UINT64>(Change);
  BOOLEAN Log = FALSE;
  if (gHeld > gPeak) {
    gPeak = gHeld;
    if (gPeak >= gLogged + kLogStep) {
      gLogged = gPeak;
      Log = TRUE;
    }
  }
  UINT64 Peak = gPeak;
  gBS->RestoreTPL(Old);
  if (Log) {
    DEBUG((DEBUG_INFO, "ZR-BENCH pool peak=%lu\n", Peak));
  }
}

EFI_STATUS EFIAPI MeteredAllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer)
{
  if ((Buffer == nullptr) || (Size > MAX_UINTN - sizeof(MeterHead))) {
    return gAllocatePool(Type, Size, Buffer);
  }
  VOID *Block = nullptr;
  EFI_STATUS Status = gAllocatePool(Type, Size + sizeof(MeterHead), &Block);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  auto *Head = static_cast<MeterHead *>(Block);
  Head->Magic = kMagic;
  Head->Size = Size;
  Head->Check = ~static_cast<UINT64>(reinterpret_cast<UINTN>(Head));
  Head->Reserved = 0;
  Account(static_cast<INT64>(Size));
  *Buffer = Head + 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MeteredFreePool(VOID *Buffer)
{
  if (Buffer == nullptr) {
    return gFreePool(Buffer);
  }
  auto *Head = static_cast<MeterHead *>(Buffer) - 1;
  if ((Head->Magic != kMagic) || (Head->Check != ~static_cast<UINT64>(reinterpret_cast<UINTN>(Head)))) {
    return gFreePool(Buffer);  // allocated before the meter started
  }
  UINT64 Size = Head->Size;
  Head->Magic = 0;
  Account(-static_cast<INT64>(Size));
  return gFreePool(Head);
}

}  // namespace

VOID StartPoolMeter()
{
  if (gAllocatePool != nullptr) {
    return;
  }
  EFI_TPL Old = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gAllocatePool = gBS->AllocatePool;
  gFreePool = gBS->FreePool;
  gBS->AllocatePool = MeteredAllocatePool;
  gBS->FreePool = MeteredFreePool;
  gBS->Hdr.CRC32 = 0;
  gBS->CalculateCrc32(gBS, gBS->Hdr.HeaderSize, &gBS->Hdr.CRC32);
  gBS->RestoreTPL(Old);
  DEBUG((DEBUG_INFO, "ZR-BENCH pool meter started\n"));
}
