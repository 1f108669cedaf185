/** @file
  Pool and pages with tracking: every block is remembered with the stack
  that allocated it, so a leak names its origin. Blocks come from malloc so
  that the address sanitizer guards their edges.
**/

#include "Services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace Zr::Host {
namespace {

constexpr UINT8 kFreshPoolFill = 0xAF;
constexpr UINTN kStackDepth = 10;

BOOLEAN ValidPoolType(EFI_MEMORY_TYPE Type)
{
  return (Type < EfiMaxMemoryType) && (Type != EfiConventionalMemory) && (Type != EfiPersistentMemory);
}

std::string Describe(void *Pc)
{
  char Buffer[512] = "";
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_symbolize_pc(Pc, "%f %L", Buffer, sizeof(Buffer));
#endif
  if (Buffer[0] == 0) {
    snprintf(Buffer, sizeof(Buffer), "%p", Pc);
  }
  return Buffer;
}

EFI_STATUS EFIAPI FakeAllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer)
{
  EFI_STATUS Status = Fw().Enter("AllocatePool");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Buffer == nullptr) || !ValidPoolType(Type)) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().AllocateBlock(Type, Size, FALSE, Buffer);
}

EFI_STATUS EFIAPI FakeFreePool(VOID *Buffer)
{
  EFI_STATUS Status = Fw().Enter("FreePool");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Fw().FreeBlock(Buffer, FALSE, 0);
}

EFI_STATUS EFIAPI FakeAllocatePages(EFI_ALLOCATE_TYPE Kind, EFI_MEMORY_TYPE Type, UINTN Pages,
                                    EFI_PHYSICAL_ADDRESS *Memory)
{
  EFI_STATUS Status = Fw().Enter("AllocatePages");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Memory == nullptr) || !ValidPoolType(Type) || (Kind >= MaxAllocateType)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Kind == AllocateAddress) {
    return EFI_NOT_FOUND;  // host memory cannot be placed
  }
  if ((Pages == 0) || (Pages > (MAX_UINTN >> EFI_PAGE_SHIFT))) {
    return EFI_OUT_OF_RESOURCES;
  }
  VOID *Buffer = nullptr;
  Status = Fw().AllocateBlock(Type, EFI_PAGES_TO_SIZE(Pages), TRUE, &Buffer);
  if (!EFI_ERROR(Status)) {
    *Memory = reinterpret_cast<UINTN>(Buffer);
  }
  return Status;
}

EFI_STATUS EFIAPI FakeFreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages)
{
  EFI_STATUS Status = Fw().Enter("FreePages");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Fw().FreeBlock(reinterpret_cast<VOID *>(static_cast<UINTN>(Memory)), TRUE, Pages);
}

}  // namespace

VOID FillMemoryServices(EFI_BOOT_SERVICES &Boot)
{
  Boot.AllocatePool = FakeAllocatePool;
  Boot.FreePool = FakeFreePool;
  Boot.AllocatePages = FakeAllocatePages;
  Boot.FreePages = FakeFreePages;
}

EFI_STATUS Firmware::AllocateBlock(EFI_MEMORY_TYPE Type, UINTN Size, BOOLEAN Pages, VOID **Buffer)
{
  UINT64 Serial = ++mAllocationAttempts;
  if ((mFailAllocationAt != 0) && (Serial == mFailAllocationAt)) {
    if (InSparedPlace()) {
      mFailAllocationAt++;
    } else {
      mFailAllocationAt = 0;
      mAllocationsRefused++;
      *Buffer = nullptr;
      return EFI_OUT_OF_RESOURCES;
    }
  }
  VOID *Memory = Pages ? aligned_alloc(EFI_PAGE_SIZE, Size) : malloc((Size == 0) ? 1 : Size);
  if (Memory == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  memset(Memory, kFreshPoolFill, Size);
  PoolBlock Block = {Serial, Size, Type, Pages, {}};
  void *Frames[kStackDepth + 2];
  int Depth = backtrace(Frames, static_cast<int>(kStackDepth + 2));
  // Skip this function and the service that called it.
  for (int Index = 2; Index < Depth; Index++) {
    Block.Stack.push_back(Frames[Index]);
  }
  mBlocks.emplace(Memory, std::move(Block));
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::FreeBlock(VOID *Buffer, BOOLEAN Pages, UINTN PageCount)
{
  auto Found = mBlocks.find(Buffer);
  if ((Found == mBlocks.end()) || (Found->second.Pages != Pages)) {
    ZR_FAKE_FAULT((Pages ? "FreePages" : "FreePool")
                  << " of " << Buffer << ", which is not " << (Pages ? "allocated pages" : "pool"));
    return Pages ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  }
  if (Pages && (EFI_PAGES_TO_SIZE(PageCount) != Found->second.Size)) {
    ZR_FAKE_FAULT("FreePages of " << PageCount << " pages for a block of " << Found->second.Size << " bytes");
    return EFI_NOT_FOUND;
  }
  mBlocks.erase(Found);
  free(Buffer);
  return EFI_SUCCESS;
}

BOOLEAN Firmware::InSparedPlace() const
{
  if (mSparedPlaces.empty()) {
    return FALSE;
  }
  void *Frames[kStackDepth + 2];
  int Depth = backtrace(Frames, static_cast<int>(kStackDepth + 2));
  for (int Index = 0; Index < Depth; Index++) {
    std::string Frame = Describe(Frames[Index]);
    for (const std::string &Place : mSparedPlaces) {
      if (Frame.find(Place) != std::string::npos) {
        return TRUE;
      }
    }
  }
  return FALSE;
}

VOID Firmware::FailAllocation(UINT64 Nth)
{
  mFailAllocationAt = (Nth == 0) ? 0 : mAllocationAttempts + Nth;
}

BOOLEAN Firmware::IsPool(const void *Buffer) const
{
  auto Found = mBlocks.find(Buffer);
  return (Found != mBlocks.end()) && !Found->second.Pages;
}

const PoolBlock *Firmware::Block(const void *Buffer) const
{
  auto Found = mBlocks.find(Buffer);
  return (Found == mBlocks.end()) ? nullptr : &Found->second;
}

VOID *Firmware::AllocateForTest(UINTN Size)
{
  VOID *Buffer = nullptr;
  UINT64 Saved = mFailAllocationAt;
  mFailAllocationAt = 0;
  AllocateBlock(EfiBootServicesData, Size, FALSE, &Buffer);
  mFailAllocationAt = Saved;
  return Buffer;
}

std::vector<const void *> Firmware::BlocksAllocatedIn(UINT64 Since, std::string_view Function) const
{
  std::vector<const void *> Found;
  for (const auto &[Address, Block] : mBlocks) {
    if (Block.Serial <= Since) {
      continue;
    }
    for (void *Pc : Block.Stack) {
      if (Describe(Pc).find(Function) != std::string::npos) {
        Found.push_back(Address);
        break;
      }
    }
  }
  return Found;
}

std::string Firmware::DescribeLeaks(UINT64 Since, const std::vector<const void *> &Except) const
{
  std::ostringstream Out;
  for (const auto &[Address, Block] : mBlocks) {
    if ((Block.Serial <= Since) || (std::find(Except.begin(), Except.end(), Address) != Except.end())) {
      continue;
    }
    Out << (Block.Pages ? "pages" : "pool") << " #" << Block.Serial << " of " << Block.Size << " bytes at " << Address
        << ", allocated at:\n";
    // From the caller of the pool service up to the test body.
    for (void *Pc : Block.Stack) {
      std::string Frame = Describe(Pc);
      if (Frame.find("testing::") != std::string::npos) {
        break;
      }
      if (Frame.find("FakeFirmware/Source/") == std::string::npos) {
        Out << "    " << Frame << "\n";
      }
    }
  }
  return Out.str();
}

}  // namespace Zr::Host
