/** @file
  The boot-order policy variables: removal of deleted options from the
  orders, and the cached copies that the boot policy reads.
**/

#include "BootPolicy.h"
#include "LoadOptionFormat.h"
#include "Variables.h"

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace {

struct PolicyCache {
  ZR_BOOT_ORDER_RECORD Legacy;  // the packed records first, so they start aligned
  ZR_BOOT_ORDER_RECORD Uefi;
  UINT8 BootOptions[ZR_BOOT_OPTIONS_SIZE];
  BOOLEAN Loaded;
};

constinit PolicyCache gPolicy = {};

BOOLEAN ReadPolicyRecord(CONST CHAR16 *Name, ZR_BOOT_ORDER_RECORD *Record)
{
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Data = Zr::ReadVariable(Name, &gZrSetupVariableGuid, &Size);
  return Zr::ReadBootOrderRecord(Zr::ByteView(Data.Get(), Size), Record);
}

/// Drops the number from ZR_UefiBootOrder; the write's status is not the caller's.
VOID RemoveFromUefiPolicy(UINT16 Number)
{
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Data = Zr::ReadVariable(u"ZR_UefiBootOrder"_c16, &gZrSetupVariableGuid, &Size);
  ZR_BOOT_ORDER_RECORD Record;
  if (!Zr::ReadBootOrderRecord(Zr::ByteView(Data.Get(), Size), &Record)) {
    return;
  }
  INTN Index = Zr::FindBootOrderEntry(Record, Number);
  if (Index < 0) {
    return;
  }
  Zr::RemoveBootOrderEntry(&Record, static_cast<UINTN>(Index));
  gRT->SetVariable(MutableText(u"ZR_UefiBootOrder"_c16), &gZrSetupVariableGuid, Zr::kNvBsRt, sizeof(Record), &Record);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI DeleteOptionFromOrder(UINT64 OptionNumber, UINT32 OptionType)
{
  if (OptionNumber >= ZR_LOAD_OPTION_NUMBER_UNASSIGNED) {
    return EFI_INVALID_PARAMETER;
  }
  CONST CHAR16 *OrderName = (OptionType == ZR_LOAD_OPTION_TYPE_BOOT) ? u"BootOrder"_c16 : u"DriverOrder"_c16;
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Data = Zr::ReadVariable(OrderName, &gEfiGlobalVariableGuid, &Size);
  UINTN Count = Size / sizeof(UINT16);
  Zr::Span<UINT16> Order(reinterpret_cast<UINT16 *>(Data.Get()), Count);
  UINT16 Number = static_cast<UINT16>(OptionNumber);
  UINTN Remaining = Zr::RemoveFromOrderList(Order, Number);
  if (Remaining == Count) {
    return EFI_NOT_FOUND;
  }
  EFI_STATUS Status = gRT->SetVariable(MutableText(OrderName), &gEfiGlobalVariableGuid, Zr::kNvBsRt,
                                       Remaining * sizeof(UINT16), Data.Get());
  RemoveFromUefiPolicy(Number);
  return Status;
}

extern "C" BOOLEAN EFIAPI LoadBootPolicyVariables(VOID)
{
  if (gPolicy.Loaded) {
    return TRUE;
  }
  PolicyCache Read = {};
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Options = Zr::ReadVariable(u"ZR_BootOptions"_c16, &gZrSetupVariableGuid, &Size);
  // A record that is too short or counts more entries than it holds is unreadable.
  if (!ReadPolicyRecord(u"ZR_LegacyBootOrder"_c16, &Read.Legacy) ||
      !ReadPolicyRecord(u"ZR_UefiBootOrder"_c16, &Read.Uefi) || (Size < ZR_BOOT_OPTIONS_SIZE)) {
    return FALSE;
  }
  CopyMem(Read.BootOptions, Options.Get(), ZR_BOOT_OPTIONS_SIZE);
  Read.Loaded = TRUE;
  gPolicy = Read;
  return TRUE;
}

extern "C" CONST ZR_BOOT_ORDER_RECORD *EFIAPI GetUefiBootOrderPolicy(VOID)
{
  return gPolicy.Loaded ? &gPolicy.Uefi : nullptr;
}

extern "C" CONST ZR_BOOT_ORDER_RECORD *EFIAPI GetLegacyBootOrderPolicy(VOID)
{
  return gPolicy.Loaded ? &gPolicy.Legacy : nullptr;
}

extern "C" CONST UINT8 *EFIAPI GetBootOptionsPolicy(VOID)
{
  return gPolicy.Loaded ? gPolicy.BootOptions : nullptr;
}

extern "C" BOOLEAN EFIAPI IsBootAllowedByPolicy(CONST ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return FALSE;
  }
  Zr::BootPolicyView Policy;
  if (LoadBootPolicyVariables()) {
    Policy.Uefi = GetUefiBootOrderPolicy();
    Policy.Legacy = GetLegacyBootOrderPolicy();
    Policy.BootOptions = GetBootOptionsPolicy();
  }
  return Zr::IsAllowedByPolicy(Policy, Zr::FactsOf(*Option));
}
