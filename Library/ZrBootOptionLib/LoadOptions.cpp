/** @file
  Load-option records and the Boot####, Driver####, BootOrder and BootNext
  variables.
**/

#include <Zr/DevicePathNodes.h>
#include "LoadOptionFormat.h"
#include "OptionNames.h"
#include "Variables.h"

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

using Zr::ByteView;

constexpr CHAR16 kEmptyDescription[] = {0};

ByteView DescriptionBytes(CONST CHAR16 *Description)
{
  CONST CHAR16 *Text = (Description != nullptr) ? Description : kEmptyDescription;
  return ByteView(reinterpret_cast<CONST UINT8 *>(Text), StrSize(Text));
}

/// The order list (BootOrder or DriverOrder) as UINT16 entries.
Zr::PoolPtr<UINT16> ReadOrder(CONST CHAR16 *Name, UINTN *Count)
{
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Bytes = Zr::ReadVariable(Name, &gEfiGlobalVariableGuid, &Size);
  *Count = Size / sizeof(UINT16);
  return Zr::PoolPtr<UINT16>(reinterpret_cast<UINT16 *>(Bytes.Release()));
}

BOOLEAN ReadBootNext(UINT16 *Number)
{
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Bytes = Zr::ReadVariable(u"BootNext"_c16, &gEfiGlobalVariableGuid, &Size);
  return Zr::ReadLe(ByteView(Bytes.Get(), Size), 0, Number);
}

/// Descriptions, the stored path over the size of the option's path, and
/// the optional data equal. Attributes and trailer are not compared.
BOOLEAN SameOption(const ZR_LOAD_OPTION_RECORD &A, const ZR_LOAD_OPTION_RECORD &Stored)
{
  if ((A.Description == nullptr) || (Stored.Description == nullptr) ||
      (StrCmp(A.Description, Stored.Description) != 0)) {
    return FALSE;
  }
  ByteView Path = Zr::PathBytes(A.FilePath);
  ByteView StoredPath = Zr::PathBytes(Stored.FilePath);
  if (Path.Empty() || (StoredPath.Size() < Path.Size()) ||
      (CompareMem(Path.Data(), StoredPath.Data(), Path.Size()) != 0)) {
    return FALSE;
  }
  return BuffersEqual(A.OptionalData, A.OptionalDataSize, Stored.OptionalData, Stored.OptionalDataSize);
}

/// Zeroes the record after freeing what it owns.
VOID ReleaseRecord(ZR_LOAD_OPTION_RECORD *Option)
{
  FreeAndNull(reinterpret_cast<VOID **>(&Option->Description));
  FreeAndNull(reinterpret_cast<VOID **>(&Option->FilePath));
  FreeAndNull(reinterpret_cast<VOID **>(&Option->OptionalData));
  FreeAndNull(reinterpret_cast<VOID **>(&Option->ExitData));
  ZeroMem(Option, sizeof(*Option));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI InitializeLoadOption(ZR_LOAD_OPTION_RECORD *Option, UINT64 OptionNumber, UINT32 OptionType,
                                                  UINT32 Attributes, CONST CHAR16 *Description,
                                                  CONST EFI_DEVICE_PATH_PROTOCOL *FilePath, CONST UINT8 *OptionalData,
                                                  UINT32 OptionalDataSize, CONST ZR_BOOT_OPTION_TRAILER *Trailer)
{
  if ((Option == nullptr) || (Description == nullptr) || (FilePath == nullptr) ||
      ((OptionalData == nullptr) != (OptionalDataSize == 0))) {
    return EFI_INVALID_PARAMETER;
  }
  ByteView Path = Zr::PathBytes(FilePath);
  if (Path.Empty()) {
    return EFI_INVALID_PARAMETER;
  }

  ZeroMem(Option, sizeof(*Option));
  Option->OptionNumber = OptionNumber;
  Option->OptionType = OptionType;
  Option->Attributes = Attributes;
  Option->Description = static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Description), Description));
  Option->FilePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocateCopyPool(Path.Size(), Path.Data()));
  if (OptionalData != nullptr) {
    Option->OptionalData = static_cast<UINT8 *>(AllocateCopyPool(OptionalDataSize, OptionalData));
    Option->OptionalDataSize = OptionalDataSize;
  }
  if ((Option->Description == nullptr) || (Option->FilePath == nullptr) ||
      ((OptionalData != nullptr) && (Option->OptionalData == nullptr))) {
    ReleaseRecord(Option);
    return EFI_OUT_OF_RESOURCES;
  }
  if (Trailer != nullptr) {
    Option->Trailer = *Trailer;
  }
  Option->Trailer.Magic = ZR_BOOT_OPTION_MAGIC;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI FreeLoadOption(ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return EFI_NOT_FOUND;
  }
  ReleaseRecord(Option);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI FreeLoadOptions(ZR_LOAD_OPTION_RECORD *Options, UINTN Count)
{
  if (Options == nullptr) {
    return EFI_NOT_FOUND;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    ReleaseRecord(&Options[Index]);
  }
  FreePool(Options);
  return EFI_SUCCESS;
}

extern "C" VOID *EFIAPI ReadGlobalVariable(CONST CHAR16 *Name, UINTN *Size)
{
  UINTN Ignored = 0;
  UINTN *Out = (Size != nullptr) ? Size : &Ignored;
  if (Name == nullptr) {
    *Out = 0;
    return nullptr;
  }
  return Zr::ReadVariable(Name, &gEfiGlobalVariableGuid, Out).Release();
}

extern "C" EFI_STATUS EFIAPI ReadLoadOptionVariable(CONST CHAR16 *VariableName, ZR_LOAD_OPTION_RECORD *Option)
{
  if ((VariableName == nullptr) || (Option == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(ReadGlobalVariable(VariableName, &Size)));
  if (!Data) {
    return EFI_NOT_FOUND;
  }
  Zr::ParsedLoadOption Parsed;
  if (!Zr::ParseLoadOption(ByteView(Data.Get(), Size), &Parsed)) {
    return EFI_INVALID_PARAMETER;
  }
  // The description lies at an even offset of a pool buffer and ends in NUL.
  return InitializeLoadOption(Option, Zr::OptionNumberFromName(VariableName),
                              (VariableName[0] == u'B') ? ZR_LOAD_OPTION_TYPE_BOOT : ZR_LOAD_OPTION_TYPE_DRIVER,
                              Parsed.Attributes, reinterpret_cast<CONST CHAR16 *>(Parsed.Description.Data()),
                              reinterpret_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(Parsed.FilePath.Data()),
                              Parsed.OptionalData.Data(), static_cast<UINT32>(Parsed.OptionalData.Size()),
                              Parsed.HasTrailer ? &Parsed.Trailer : nullptr);
}

extern "C" EFI_STATUS EFIAPI ReadBootOptionByNumber(UINT16 OptionNumber, ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZeroMem(Option, sizeof(*Option));
  Zr::OptionName Name(Zr::kBootPrefix, OptionNumber);
  return ReadLoadOptionVariable(Name.Text(), Option);
}

extern "C" ZR_LOAD_OPTION_RECORD *EFIAPI LoadBootOptions(UINTN *Count)
{
  if (Count == nullptr) {
    return nullptr;
  }
  *Count = 0;
  UINTN OrderCount = 0;
  Zr::PoolPtr<UINT16> Order = ReadOrder(u"BootOrder"_c16, &OrderCount);
  UINT16 BootNext = 0;
  BOOLEAN HasBootNext = ReadBootNext(&BootNext);
  if ((OrderCount == 0) && !HasBootNext) {
    return nullptr;
  }

  UINTN Total = OrderCount + (HasBootNext ? 1 : 0);
  Zr::PoolPtr<ZR_LOAD_OPTION_RECORD> Options = Zr::AllocateZeroed<ZR_LOAD_OPTION_RECORD>(Total);
  if (!Options) {
    return nullptr;
  }
  UINTN Kept = 0;
  for (UINTN Index = 0; Index < Total; Index++) {
    UINT16 Number = HasBootNext ? ((Index == 0) ? BootNext : Order[Index - 1]) : Order[Index];
    ZR_LOAD_OPTION_RECORD *Option = &Options[Kept];
    if (EFI_ERROR(ReadBootOptionByNumber(Number, Option))) {
      DeleteOptionFromOrder(Number, ZR_LOAD_OPTION_TYPE_BOOT);
      continue;
    }
    Option->IsBootNext = (HasBootNext && (Number == BootNext)) ? 1 : 0;
    Kept++;
  }
  if (Kept == 0) {
    return nullptr;
  }
  // Shrinking is an optimisation; the full array serves when it fails.
  VOID *Shrunk =
    ReallocatePool(Total * sizeof(ZR_LOAD_OPTION_RECORD), Kept * sizeof(ZR_LOAD_OPTION_RECORD), Options.Get());
  if (Shrunk != nullptr) {
    Options.Release();
    Options.Reset(static_cast<ZR_LOAD_OPTION_RECORD *>(Shrunk));
  }
  *Count = Kept;
  return Options.Release();
}

extern "C" INTN EFIAPI FindMatchingOption(CONST ZR_LOAD_OPTION_RECORD *Option, CONST ZR_LOAD_OPTION_RECORD *Options,
                                          UINTN Count)
{
  if ((Option == nullptr) || (Options == nullptr)) {
    return -1;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    if ((Options[Index].OptionType == Option->OptionType) && SameOption(*Option, Options[Index])) {
      return static_cast<INTN>(Index);
    }
  }
  return -1;
}

extern "C" UINT64 EFIAPI FindExistingOptionNumber(CONST ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return ZR_LOAD_OPTION_NUMBER_UNASSIGNED;
  }
  if (Option->OptionNumber < ZR_LOAD_OPTION_NUMBER_UNASSIGNED) {
    ZR_LOAD_OPTION_RECORD Stored;
    if (!EFI_ERROR(ReadBootOptionByNumber(static_cast<UINT16>(Option->OptionNumber), &Stored))) {
      BOOLEAN Equal = SameOption(*Option, Stored);
      FreeLoadOption(&Stored);
      if (Equal) {
        return Option->OptionNumber;
      }
    }
  }
  UINTN Count = 0;
  ZR_LOAD_OPTION_RECORD *Options = LoadBootOptions(&Count);
  INTN Index = FindMatchingOption(Option, Options, Count);
  UINT64 Number = (Index < 0) ? ZR_LOAD_OPTION_NUMBER_UNASSIGNED : Options[Index].OptionNumber;
  FreeLoadOptions(Options, Count);
  return Number;
}

extern "C" EFI_STATUS EFIAPI GetFreeOptionNumber(ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN OrderCount = 0;
  Zr::PoolPtr<UINT16> Order = ReadOrder(u"BootOrder"_c16, &OrderCount);
  UINT16 BootNext = 0;
  BOOLEAN HasBootNext = ReadBootNext(&BootNext);
  for (UINTN Candidate = 0; Candidate <= MAX_UINT16; Candidate++) {
    BOOLEAN Taken = HasBootNext && (Candidate == BootNext);
    for (UINTN Index = 0; !Taken && (Index < OrderCount); Index++) {
      Taken = (Order[Index] == Candidate);
    }
    if (!Taken) {
      Option->OptionNumber = Candidate;
      return EFI_SUCCESS;
    }
  }
  return EFI_OUT_OF_RESOURCES;
}

extern "C" EFI_STATUS EFIAPI WriteLoadOptionVariable(CONST ZR_LOAD_OPTION_RECORD *Option)
{
  if ((Option == nullptr) || (Option->OptionNumber >= ZR_LOAD_OPTION_NUMBER_UNASSIGNED) ||
      (Option->FilePath == nullptr) || (Option->OptionType > ZR_LOAD_OPTION_TYPE_DRIVER)) {
    return EFI_INVALID_PARAMETER;
  }
  ByteView Path = Zr::PathBytes(Option->FilePath);
  if (Path.Empty()) {
    return EFI_INVALID_PARAMETER;
  }
  ByteView Description = DescriptionBytes(Option->Description);
  ByteView Optional(Option->OptionalData, Option->OptionalDataSize);
  UINTN Size = Zr::LoadOptionVariableSize(Description.Size(), Path.Size(), Optional.Size());
  Zr::PoolPtr<UINT8> Data = Zr::AllocateZeroed<UINT8>(Size);
  if (!Data) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (!Zr::BuildLoadOption(Option->Attributes, Description, Path, Optional, Option->Trailer.Flags,
                           Zr::MutableByteView(Data.Get(), Size))) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::OptionName Name((Option->OptionType == ZR_LOAD_OPTION_TYPE_BOOT) ? Zr::kBootPrefix : Zr::kDriverPrefix,
                      static_cast<UINT16>(Option->OptionNumber));
  return gRT->SetVariable(MutableText(Name.Text()), &gEfiGlobalVariableGuid, Zr::kNvBsRt, Size, Data.Get());
}
