/** @file
  The volatile display-flag variables that the forms test, rebuilt at
  every boot.
**/

#include "ConfigForms.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace {

constexpr UINT32 VolatileAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

template <typename T>
EFI_STATUS WriteVolatile(CONST CHAR16 *Name, const T &Record)
{
  return gRT->SetVariable(MutableText(Name), &gZrSetupVariableGuid, VolatileAttributes, sizeof(T),
                          const_cast<T *>(&Record));
}

template <typename T>
BOOLEAN ReadExact(CONST CHAR16 *Name, T *Record)
{
  UINTN Size = sizeof(T);
  return !EFI_ERROR(gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Size, Record)) &&
         (Size == sizeof(T));
}

template <typename T>
VOID CreateZeroedWhenAbsent(CONST CHAR16 *Name)
{
  UINTN Size = 0;
  if (gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Size, nullptr) == EFI_NOT_FOUND) {
    T Record;
    ZeroMem(&Record, sizeof(Record));
    WriteVolatile(Name, Record);
  }
}

}  // namespace

EFI_STATUS RefreshDisplayFlags()
{
  // Without the board's platform-support data every feature byte reads 0.
  ZR_PLATFORM_SUPPORT Support;
  ZeroMem(&Support, sizeof(Support));
  WriteVolatile(u"PlatformSupport"_c16, Support);

  ZR_SETUP_MISC_MEM_FLAGS Misc;
  ZeroMem(&Misc, sizeof(Misc));
  WriteVolatile(u"SetupMiscMemFlags"_c16, Misc);

  ZR_SETUP_MEM_FLAGS MemFlags;
  ZeroMem(&MemFlags, sizeof(MemFlags));
  ZR_HDD_OPTIONS Hdd;
  if (ReadExact(u"HddOptions"_c16, &Hdd) && (Hdd.SataMode == 2)) {
    MemFlags.HddRaidMode = 1;
  }
  WriteVolatile(u"SetupMemFlags"_c16, MemFlags);

  ZR_SECURITY_MEM_FLAGS Security;
  ZeroMem(&Security, sizeof(Security));
  Security.ManufacturingMode = InManufacturingMode() ? 1 : 0;
  Security.Always1 = 1;
  WriteVolatile(u"SecurityMemFlags"_c16, Security);

  CreateZeroedWhenAbsent<ZR_MUD_AND_SYS_IDS_DISPLAY>(u"MudAndSysIdsDisplay"_c16);
  CreateZeroedWhenAbsent<ZR_RESTORE_APPLY_DISPLAY>(u"RestoreApplyDisplay"_c16);
  CreateZeroedWhenAbsent<ZR_PW_DISPLAY>(u"PwDisplay"_c16);
  CreateZeroedWhenAbsent<ZR_TOLLVANE_DISPLAY>(u"TollvaneDisplay"_c16);
  return EFI_SUCCESS;
}

EFI_STATUS RegisterSystemInformationEvents()
{
  // The LatePostPhaseSignal fill and the EndOfDxe refresh come with the
  // system-information page.
  return EFI_SUCCESS;
}
