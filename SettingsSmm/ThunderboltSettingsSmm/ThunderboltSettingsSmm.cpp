/** @file
  Thunderbolt settings for the SMM configuration registry: the entry, the
  ReadyToLock work and the handler table; the rules are elsewhere.
**/

#include "ThunderboltSettings.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Library/PcdLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmVariable.h>
}

namespace {

using namespace Thunderbolt;

constexpr UINT8 NoController = 0xFF;
constexpr UINTN FactoryFlagsSize = 2;

template <typename T>
T *LocateSmm(EFI_GUID *Guid)
{
  return Zr::LocateInterface<T>(Guid, gSmst->SmmLocateProtocol);
}

/// The variable services the slots use, located on first use; the field service's status.
EFI_STATUS LocateServices()
{
  Zr::LocateCached(gState.VariableAccess, &gZrVariableAccessProtocolGuid, gSmst->SmmLocateProtocol);
  return (Zr::LocateCached(gState.FieldAccess, &gZrVariableFieldAccessProtocolGuid, gSmst->SmmLocateProtocol) !=
          nullptr)
           ? EFI_SUCCESS
           : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetCurrent(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  LocateServices();
  return GetField(Key, Obj, Context, TRUE);
}
EFI_STATUS EFIAPI SetCurrent(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  LocateServices();
  return SetField(Key, Obj, Context, TRUE);
}
EFI_STATUS EFIAPI Reserved(UINT64, ZR_BUFFER_WRITER *, ZR_VARIABLE_ACCESS_CONTEXT *)
{
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI GetRepset(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  LocateServices();
  return GetField(Key, Obj, Context, FALSE);
}
EFI_STATUS EFIAPI SetRepset(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  LocateServices();
  return SetField(Key, Obj, Context, FALSE);
}

constinit ZR_SETTING_HANDLER_PROTOCOL HandlerTable = {GetCurrent, SetCurrent, Reserved, GetRepset, SetRepset};

EFI_STATUS EFIAPI ThunderboltSettingsReadyToLock(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  Zr::SettingCheckpoint Checkpoint(0xB04, &gZrThunderboltSettingHandlerProtocolGuid);
  auto *Registry = LocateSmm<ZR_SETTING_REGISTRY_PROTOCOL>(&gZrSettingRegistryProtocolGuid);
  if (Registry != nullptr) {
    auto *Variables = LocateSmm<EFI_SMM_VARIABLE_PROTOCOL>(&gEfiSmmVariableProtocolGuid);
    EFI_GET_VARIABLE GetVariable = (Variables == nullptr) ? nullptr : Variables->SmmGetVariable;
    Zr::VariableCopy Settings =
      Zr::ReadVariableCopy(GetVariable, u"Thunderbolt"_c16, &gZrSetupVariableGuid, sizeof(ZR_THUNDERBOLT));
    Zr::VariableCopy Flags =
      Zr::ReadVariableCopy(GetVariable, u"UsbPortsFactoryConfigFlags"_c16, &gZrFactoryConfigGuid, FactoryFlagsSize);
    Zr::VariableCopy Tech = Zr::ReadVariableCopy(GetVariable, u"IntelTechnologiesOptions"_c16, &gZrSetupVariableGuid,
                                                 OFFSET_OF(ZR_INTEL_TECHNOLOGIES_OPTIONS, DmaProtection) + 1);

    ResetDescriptors(gState.Descriptors);
    gState.HideNoSecurity = ApplyRules(gState.Descriptors, Settings.View(), Flags.View());
    BOOLEAN DmaProtection =
      Tech.Data && (reinterpret_cast<ZR_INTEL_TECHNOLOGIES_OPTIONS *>(Tech.Data.Get())->DmaProtection != 0);

    EFI_STATUS Failed = EFI_SUCCESS;
    for (UINT64 Key = 0; Key < KeyControllerVersion; Key++) {
      ZR_SETTING_VALUE_LIST *List = (Key == KeySecurityLevel)
                                      ? SecurityLevelList(ChooseSecurityList(DmaProtection, gState.HideNoSecurity))
                                      : EnableList();
      EFI_STATUS Status = RegisterPresentSettings(Registry, &gState.Descriptors[Key], List, 1, FALSE);
      Failed = EFI_ERROR(Failed) ? Failed : Status;
    }
    if (Registry->RegisterTextSettings != nullptr) {
      ZR_TEXT_SETTING_LIMITS Limits = {0, 21};
      EFI_STATUS Status = Registry->RegisterTextSettings(&gState.Descriptors[KeyControllerVersion], &Limits, 1);
      Failed = EFI_ERROR(Failed) ? Failed : Status;
    }
    if (Tech.Data && !EFI_ERROR(Failed)) {
      EFI_HANDLE Handle = nullptr;
      gSmst->SmmInstallProtocolInterface(&Handle, &gZrThunderboltSettingHandlerProtocolGuid, EFI_NATIVE_INTERFACE,
                                         &HandlerTable);
    }
  }
  return LocateServices();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ThunderboltSettingsEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  if (PcdGet8(PcdThunderboltId) == NoController) {
    return EFI_SUCCESS;
  }
  VOID *Registration = nullptr;
  return gSmst->SmmRegisterProtocolNotify(&gEfiSmmReadyToLockProtocolGuid, ThunderboltSettingsReadyToLock,
                                          &Registration);
}
