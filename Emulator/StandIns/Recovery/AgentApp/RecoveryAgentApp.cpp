/** @file
  A small stand-in for the operating system's recovery agent, booted from
  the RAM disk: it prints what the firmware published for it (never the
  password itself), waits a moment so the screen can be read, and resets.
  On a bench boot (make bench) it first measures the floor of the copy that
  brought it there.
**/

#include "FloorBench.h"
#include "../RecoveryBench.h"
#include <Zr/Cxx.h>

extern "C" {
#include <Guid/OsRecoveryVariables.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace {

constexpr UINTN kShowMicroseconds = 5 * 1000 * 1000;

CHAR16 *Wide(const wchar_t *Text)
{
  return reinterpret_cast<CHAR16 *>(const_cast<wchar_t *>(Text));
}

/// The variable in a terminated pool buffer (the caller frees it), or NULL.
UINT8 *ReadAgentVariable(const wchar_t *Name, UINTN *Size)
{
  *Size = 0;
  EFI_STATUS Status = gRT->GetVariable(Wide(Name), &gZrOsRecoveryAgentVariableGuid, nullptr, Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  auto *Data = static_cast<UINT8 *>(AllocateZeroPool(*Size + 1));
  if ((Data != nullptr) &&
      EFI_ERROR(gRT->GetVariable(Wide(Name), &gZrOsRecoveryAgentVariableGuid, nullptr, Size, Data))) {
    FreePool(Data);
    return nullptr;
  }
  return Data;
}

VOID PrintText(const wchar_t *Name)
{
  UINTN Size = 0;
  UINT8 *Data = ReadAgentVariable(Name, &Size);
  if (Data == nullptr) {
    Print(Wide(L"  %s: (none)\r\n"), Wide(Name));
    return;
  }
  Print(Wide(L"  %s: %a\r\n"), Wide(Name), reinterpret_cast<CHAR8 *>(Data));
  FreePool(Data);
}

VOID PrintNumber(const wchar_t *Name)
{
  UINTN Size = 0;
  UINT8 *Data = ReadAgentVariable(Name, &Size);
  if (Data == nullptr) {
    Print(Wide(L"  %s: (none)\r\n"), Wide(Name));
    return;
  }
  UINT32 Value = 0;
  for (UINTN Index = 0; (Index < Size) && (Index < sizeof(Value)); Index++) {
    Value |= static_cast<UINT32>(Data[Index]) << (8 * Index);
  }
  Print(Wide(L"  %s: 0x%x (%u bytes)\r\n"), Wide(Name), Value, Size);
  FreePool(Data);
}

/// Whether the password is there, and how long; its text stays unread.
VOID PrintPasswordPresence()
{
  UINTN Size = 0;
  EFI_STATUS Status =
    gRT->GetVariable(Wide(ZR_OS_RECOVERY_PASSWORD_NAME), &gZrOsRecoveryAgentVariableGuid, nullptr, &Size, nullptr);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Print(Wide(L"  %s: set (%u bytes)\r\n"), Wide(ZR_OS_RECOVERY_PASSWORD_NAME), Size);
  } else {
    Print(Wide(L"  %s: (none)\r\n"), Wide(ZR_OS_RECOVERY_PASSWORD_NAME));
  }
}

VOID PrintKey()
{
  UINTN Size = 0;
  UINT8 *Data = ReadAgentVariable(ZR_OS_RECOVERY_IMAGE_SIGN_NAME, &Size);
  if ((Data == nullptr) || (Size < 4)) {
    Print(Wide(L"  %s: (none)\r\n"), Wide(ZR_OS_RECOVERY_IMAGE_SIGN_NAME));
  } else {
    Print(Wide(L"  %s: %u bytes, %02x%02x%02x%02x...\r\n"), Wide(ZR_OS_RECOVERY_IMAGE_SIGN_NAME), Size, Data[0],
          Data[1], Data[2], Data[3]);
  }
  if (Data != nullptr) {
    FreePool(Data);
  }
}

BOOLEAN BenchAsked()
{
  UINT8 Mark = 0;
  UINTN Size = sizeof(Mark);
  return !EFI_ERROR(gRT->GetVariable(MutableText(kZrRecoveryBenchVariableName),
                                     const_cast<EFI_GUID *>(&kZrRecoveryBenchVariableGuid), nullptr, &Size, &Mark));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RecoveryAgentMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  DEBUG((DEBUG_INFO, "ZR-AGENT started\n"));
  if (BenchAsked()) {
    MeasureCopyFloor(ImageHandle, u"QK_EMR"_c16);
  }
  Print(Wide(L"ZR recovery agent: started from the RAM disk\r\n"));
  PrintText(ZR_OS_RECOVERY_IMAGE_SRC_NAME);
  PrintText(ZR_OS_RECOVERY_USERNAME_NAME);
  PrintPasswordPresence();
  PrintKey();
  PrintNumber(ZR_OS_RECOVERY_MANAGED_NAME);
  PrintNumber(ZR_OS_RECOVERY_TRIGGER_FLAGS_NAME);
  PrintNumber(ZR_OS_RECOVERY_CONFIG_FLAGS_NAME);
  // Read by its token space and number, as a platform component reads it.
  Print(Wide(L"  PcdOsRecoveryEnabled: %d\r\n"), PcdGetBool(PcdOsRecoveryEnabled));
  Print(Wide(L"ZR recovery agent: restarting\r\n"));
  gBS->Stall(kShowMicroseconds);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
