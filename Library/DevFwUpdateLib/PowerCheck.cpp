/** @file
  Whether an update may run on the present power, and the AC-adapter
  prompt when it may not.
**/

#include "DevFwUpdateInternal.h"
#include "PowerPromptStrings.h"

extern "C" {
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcAdapter.h>
#include <Protocol/BatteryInfo.h>
#include <Library/UefiHiiServicesLib.h>
}

namespace {

template <typename T>
T *Locate(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface)) ? nullptr : static_cast<T *>(Interface);
}

EFI_STATUS AcPresence()
{
  auto *Ac = Locate<ZR_AC_ADAPTER_PROTOCOL>(&gZrAcAdapterProtocolGuid);
  if (Ac == nullptr) {
    return EFI_NOT_READY;
  }
  BOOLEAN Present = FALSE;
  EFI_STATUS Status = Ac->GetAcPresent(&Present);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Present ? EFI_SUCCESS : EFI_NOT_READY;
}

/// The prompt's strings, added for as long as this lives.
class PowerPromptPackage {
public:
  PowerPromptPackage()
  {
    UINTN Size = DevFw::BuildPowerPromptPackageList(gZrPowerPromptStringsGuid, Zr::MutableByteView());
    Zr::PoolPtr<UINT8> List = Zr::AllocateZeroed<UINT8>(Size);
    if (!List) {
      return;
    }
    DevFw::BuildPowerPromptPackageList(gZrPowerPromptStringsGuid, Zr::MutableByteView(List.Get(), Size));
    if (EFI_ERROR(gHiiDatabase->NewPackageList(
          gHiiDatabase, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Get()), nullptr, &mHandle))) {
      mHandle = nullptr;
    }
  }
  ~PowerPromptPackage()
  {
    if (mHandle != nullptr) {
      gHiiDatabase->RemovePackageList(gHiiDatabase, mHandle);
    }
  }
  PowerPromptPackage(const PowerPromptPackage &) = delete;
  PowerPromptPackage &operator=(const PowerPromptPackage &) = delete;

private:
  EFI_HII_HANDLE mHandle = nullptr;
};

}  // namespace

extern "C" EFI_STATUS EFIAPI CheckUpdatePower(VOID)
{
  auto *Battery = Locate<ZR_BATTERY_INFO_PROTOCOL>(&gZrBatteryInfoProtocolGuid);
  auto *Ac = Locate<ZR_AC_ADAPTER_PROTOCOL>(&gZrAcAdapterProtocolGuid);
  if ((Battery == nullptr) || (Ac == nullptr)) {
    return EFI_SUCCESS;
  }
  ZR_BATTERY_STATUS_ENTRY *Entries = nullptr;
  ZR_BATTERY_INFO_RECORD *Records = nullptr;
  UINT8 StatusCount = 0, InfoCount = 0;
  EFI_STATUS Status = Battery->GetBatteryStatus(&Entries, &StatusCount);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = Battery->GetBatteryInfo(&Records, &InfoCount);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Only batteries that both arrays describe are counted.
  UINT8 Count = (Entries == nullptr || Records == nullptr) ? 0 : MIN(StatusCount, InfoCount);
  UINT64 Remaining = 0, Full = 0;
  BOOLEAN AnyPresent = FALSE;
  for (UINT8 Index = 0; Index < Count; Index++) {
    if (Entries[Index].Present != 0) {
      AnyPresent = TRUE;
      Remaining += Entries[Index].RemainingCapacity;
      Full += Records[Index].FullChargeCapacity;
    }
  }
  if (AnyPresent && (2 * Remaining >= Full)) {
    return EFI_SUCCESS;
  }
  return AcPresence();
}

extern "C" EFI_STATUS EFIAPI PromptForAcAdapter(VOID)
{
  {
    PowerPromptPackage Strings;
    MessageBoxByPackage(&gZrPowerPromptStringsGuid, ZR_POWER_PROMPT_STRING_TITLE, 1, ZR_POWER_PROMPT_TIMEOUT_S,
                        ZR_POWER_PROMPT_STRING_OK, 2, static_cast<UINTN>(ZR_POWER_PROMPT_STRING_LINE1),
                        static_cast<UINTN>(ZR_POWER_PROMPT_STRING_LINE2));
  }
  return AcPresence();
}
