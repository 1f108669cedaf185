/** @file
  Which board features setup may offer, and three setup variables whose
  offering or hiding bytes must not survive on this board family.
**/

#include "BoardData.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrPlatformIds.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace BoardData {
namespace {

constexpr UINT32 kSetupAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kTxtOptionOffset = 2;
constexpr char16_t kTxtWarning[] = u"Trusted Execution Technology (TXT) must be disabled";

struct RecordByte {
  UINT8 Offset;
  UINT8 Value;
};

/// The bytes that depend on nothing.
constexpr RecordByte kFixedBytes[] = {
  {0, 0},  {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 1},  {6, 1},  {7, 0},  {8, 1},  {9, 1},  {10, 1},
  {11, 0}, {15, 0}, {17, 1}, {19, 0}, {20, 1}, {21, 1}, {24, 1}, {25, 0}, {27, 1}, {29, 0},
};

constexpr UINT8 kTxtOfferedByte = 18;
constexpr UINT8 kTxtMessageByte = 26;
constexpr UINT8 kBoardFeatureByte = 22;
constexpr UINT8 kAllUsbDisabledByte = 23;

/// A setup variable read whole into pool; Size is what the store holds.
struct SetupVariable {
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = 0;
};

EFI_STATUS ReadSetupVariable(CONST CHAR16 *Name, SetupVariable *Variable)
{
  UINTN Size = 0;
  EFI_STATUS Status = gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }
  Zr::PoolPtr<UINT8> Data = Zr::AllocateZeroed<UINT8>(Size);
  if (!Data) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Size, Data.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Variable->Data = static_cast<Zr::PoolPtr<UINT8> &&>(Data);
  Variable->Size = Size;
  return EFI_SUCCESS;
}

BOOLEAN TxtOptionOn()
{
  SetupVariable Options;
  return !EFI_ERROR(ReadSetupVariable(u"IntelTechnologiesOptions"_c16, &Options)) &&
         (Options.Size > kTxtOptionOffset) && (Options.Data[kTxtOptionOffset] != 0);
}

/// Clears byte Offset of a variable of FixedSize bytes and writes it back.
/// A stored copy shorter than FixedSize is left alone: it would be read
/// and written past its end.
VOID ClearSetupByte(CONST CHAR16 *Name, UINTN FixedSize, UINTN Offset, BOOLEAN OnlyWhenSet)
{
  SetupVariable Variable;
  if (EFI_ERROR(ReadSetupVariable(Name, &Variable)) || (Variable.Size < FixedSize)) {
    return;
  }
  if (OnlyWhenSet && (Variable.Data[Offset] == 0)) {
    return;
  }
  Variable.Data[Offset] = 0;
  gRT->SetVariable(MutableText(Name), &gZrSetupVariableGuid, kSetupAttributes, FixedSize, Variable.Data.Get());
}

}  // namespace

VOID FillPlatformSupport(UINT8 *Record, const PlatformSupportFacts &Facts)
{
  for (const RecordByte &Byte : kFixedBytes) {
    Record[Byte.Offset] = Byte.Value;
  }
  Record[kTxtOfferedByte] = Facts.TxtOnFirstRead ? 0 : 1;
  Record[kTxtMessageByte] = Facts.TxtOnSecondRead ? 0 : 1;
  Record[kBoardFeatureByte] = (Facts.PlatformId == ZR_PLATFORM_ID_B7) ? 0 : 1;
  Record[kAllUsbDisabledByte] = Facts.AllUsbPortsDisabled ? 1 : 0;
}

extern "C" EFI_STATUS EFIAPI GetPlatformSupport(UINT8 *Record)
{
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  PlatformSupportFacts Facts = {};
  Facts.TxtOnFirstRead = TxtOptionOn();
  Facts.AllUsbPortsDisabled = PcdGetBool(PcdAllUsbPortsDisabled);
  Facts.TxtOnSecondRead = TxtOptionOn();
  if (Facts.TxtOnSecondRead) {
    UINTN Size = sizeof(kTxtWarning);
    PcdSetPtrS(PcdTxtWarningText, &Size, kTxtWarning);
  }
  Facts.PlatformId = PcdGet32(PcdPlatformId);
  FillPlatformSupport(Record, Facts);

  ClearSetupByte(u"MiscMobileKBCDevConfig"_c16, sizeof(ZR_MISC_MOBILE_KBC_DEV_CONFIG), 4, TRUE);
  ClearSetupByte(u"PlatformMiscBuiltInDeviceOptions"_c16, sizeof(ZR_PLATFORM_MISC_BUILT_IN_DEVICE_OPTIONS), 0, FALSE);
  ClearSetupByte(u"ConfigChangePrompt"_c16, sizeof(ZR_CONFIG_CHANGE_PROMPT), 3, FALSE);
  return EFI_SUCCESS;
}

}  // namespace BoardData
