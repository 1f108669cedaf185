/** @file
  The defaults service: creates the settings' variables on first boot,
  applies the forms' factory defaults, keeps custom defaults taken from
  the setup driver's _CUSTOM_BS snapshots, and restores the security
  settings once the administrator is confirmed.
**/

#include "SetupPlatform.h"
#include "FormDefaults.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace SetupPlatform {

namespace {

constexpr UINT32 kStoredAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kVolatileAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Rebuilt at every boot by the setup driver and by other platform code;
// the defaults never touch them and create them volatile.
constexpr const char16_t *kVolatileNames[] = {
  u"PlatformSupport", u"SetupMiscMemFlags",   u"SetupMemFlags",       u"SecurityMemFlags",
  u"ZrCpuFlags",      u"MudAndSysIdsDisplay", u"RestoreApplyDisplay", u"PwDisplay",
  u"TollvaneDisplay", u"LidguardInfo",        u"WirelessDevsSupport", u"SWRF_LEDCTRL",
};

constexpr CHAR16 kCustomSuffix[] = {'_', 'C', 'U', 'S', 'T', 'O', 'M', '_', 'B', 'S', 0};

// Large; kept out of the stack.
constinit FormDefaults mDefaults = {};

/// The board's own defaults for bytes that no form question holds: every
/// USB port group, port, the docking and the rear option port start
/// enabled, as a new machine's ports work out of the box, and so does the
/// ME firmware.
VOID ApplyBoardDefaults(const VarstoreInfo &Info, UINT8 *Buffer, UINTN Size)
{
  if ((StrCmp(Info.Name, MutableText(u"ExUsbPortConfig"_c16)) == 0) && (Size == sizeof(ZR_EX_USB_PORT_CONFIG))) {
    auto *Ports = reinterpret_cast<ZR_EX_USB_PORT_CONFIG *>(Buffer);
    Ports->AllUsbPorts = 1;
    for (ZR_USB_PORT_GROUP &Group : Ports->Group) {
      Group.Enable = 1;
      SetMem(Group.Port, sizeof(Group.Port), 1);
    }
    Ports->Docking = 1;
    Ports->RearOptionPort = 1;
  } else if ((StrCmp(Info.Name, MutableText(u"MeOptions"_c16)) == 0) && (Size == sizeof(ZR_ME_OPTIONS))) {
    reinterpret_cast<ZR_ME_OPTIONS *>(Buffer)->MeFirmwareEnabled = 1;
  }
}

BOOLEAN IsVolatile(const VarstoreInfo &Info)
{
  for (const char16_t *Name : kVolatileNames) {
    if (StrCmp(Info.Name, reinterpret_cast<CONST CHAR16 *>(Name)) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN IsSetting(const VarstoreInfo &Info)
{
  return CompareGuid(&Info.Guid, &gZrSetupVariableGuid) && !IsVolatile(Info);
}

/// Rewrites the question bytes of one varstore with the forms' defaults.
EFI_STATUS ResetToDefaults(UINTN Index)
{
  VarstoreInfo &Info = mDefaults.Varstores[Index];
  Zr::PoolPtr<UINT8> Buffer(static_cast<UINT8 *>(AllocateZeroPool(Info.Size)));
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Size = Info.Size;
  UINT32 Attributes = kStoredAttributes;
  EFI_STATUS Status = gRT->GetVariable(Info.Name, &Info.Guid, &Attributes, &Size, Buffer.Get());
  if (EFI_ERROR(Status) || (Size != Info.Size)) {
    ZeroMem(Buffer.Get(), Info.Size);
    Attributes = kStoredAttributes;
  }
  ApplyDefaultPatches(mDefaults, Index, Buffer.Get(), Info.Size);
  return gRT->SetVariable(Info.Name, &Info.Guid, Attributes, Info.Size, Buffer.Get());
}

EFI_STATUS ApplyFactoryDefaults(BOOLEAN SecurityOnly)
{
  EFI_STATUS Status = LoadFormDefaults(mDefaults);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  for (UINTN Index = 0; Index < mDefaults.VarstoreCount; Index++) {
    if (IsSetting(mDefaults.Varstores[Index]) && (!SecurityOnly || mDefaults.Varstores[Index].Security)) {
      ResetToDefaults(Index);
    }
  }
  DEBUG((DEBUG_INFO, "ZR-SETUP %a defaults applied\n", SecurityOnly ? "security" : "factory"));
  return EFI_SUCCESS;
}

BOOLEAN RequestValid(CONST ZR_DEFAULTS_REQUEST *Request)
{
  return (Request != nullptr) && (Request->Kind == ZR_DEFAULTS_REQUEST_KIND) && (Request->Data != nullptr) &&
         (Request->Data->Type == ZR_DEFAULTS_REQUEST_TYPE);
}

EFI_STATUS EFIAPI OnApplyFactoryDefaults(ZR_DEFAULTS_REQUEST *Request)
{
  return RequestValid(Request) ? ApplyFactoryDefaults(FALSE) : EFI_INVALID_PARAMETER;
}

/// Copies each varstore's snapshot (or its kept custom copy) from one place to the other.
EFI_STATUS CopyCustom(BOOLEAN Save)
{
  EFI_STATUS Status = LoadFormDefaults(mDefaults);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Copied = 0;
  for (UINTN Index = 0; Index < mDefaults.VarstoreCount; Index++) {
    VarstoreInfo &Info = mDefaults.Varstores[Index];
    if (!IsSetting(Info)) {
      continue;
    }
    Zr::PoolPtr<UINT8> Buffer(static_cast<UINT8 *>(AllocateZeroPool(Info.Size)));
    if (!Buffer) {
      return EFI_OUT_OF_RESOURCES;
    }
    UINTN Size = Info.Size;
    if (Save) {
      CHAR16 Name[kMaxNameLength + sizeof(kCustomSuffix) / sizeof(CHAR16)];
      StrCpyS(Name, ARRAY_SIZE(Name), Info.Name);
      StrCatS(Name, ARRAY_SIZE(Name), kCustomSuffix);
      if (EFI_ERROR(gRT->GetVariable(Name, &Info.Guid, nullptr, &Size, Buffer.Get())) || (Size != Info.Size)) {
        continue;
      }
      Status = gRT->SetVariable(Info.Name, const_cast<EFI_GUID *>(&kCustomDefaultsGuid),
                                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Size, Buffer.Get());
    } else {
      UINT32 Attributes = 0;
      UINTN Current = 0;
      if (EFI_ERROR(
            gRT->GetVariable(Info.Name, const_cast<EFI_GUID *>(&kCustomDefaultsGuid), nullptr, &Size, Buffer.Get())) ||
          (Size != Info.Size) ||
          (gRT->GetVariable(Info.Name, &Info.Guid, &Attributes, &Current, nullptr) != EFI_BUFFER_TOO_SMALL)) {
        continue;
      }
      Status = gRT->SetVariable(Info.Name, &Info.Guid, Attributes, Size, Buffer.Get());
    }
    if (!EFI_ERROR(Status)) {
      Copied++;
    }
  }
  DEBUG((DEBUG_INFO, "ZR-SETUP custom defaults %a: %u varstores\n", Save ? "saved" : "applied", Copied));
  return (Copied == 0) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnApplyCustomDefaults(ZR_DEFAULTS_REQUEST *Request)
{
  return RequestValid(Request) ? CopyCustom(FALSE) : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI OnSaveCustomDefaults(ZR_DEFAULTS_REQUEST *Request)
{
  return RequestValid(Request) ? CopyCustom(TRUE) : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI OnRestoreSecurityDefaults(ZR_DEFAULTS_REQUEST *Request)
{
  if (!RequestValid(Request)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!AdminCredentialAccepts(static_cast<CONST CHAR16 *>(Request->Data->Credential))) {
    return EFI_SECURITY_VIOLATION;
  }
  return ApplyFactoryDefaults(TRUE);
}

}  // namespace

constinit ZR_SETTINGS_DEFAULTS_PROTOCOL gDefaults = {OnApplyFactoryDefaults, OnApplyCustomDefaults,
                                                     OnSaveCustomDefaults, OnRestoreSecurityDefaults};

VOID CreateMissingSettings()
{
  if (EFI_ERROR(LoadFormDefaults(mDefaults))) {
    DEBUG((DEBUG_ERROR, "ZR-SETUP no setup formsets: no settings created\n"));
    return;
  }
  UINTN Created = 0;
  for (UINTN Index = 0; Index < mDefaults.VarstoreCount; Index++) {
    VarstoreInfo &Info = mDefaults.Varstores[Index];
    UINTN Size = 0;
    if (gRT->GetVariable(Info.Name, &Info.Guid, nullptr, &Size, nullptr) != EFI_NOT_FOUND) {
      continue;
    }
    Zr::PoolPtr<UINT8> Buffer(static_cast<UINT8 *>(AllocateZeroPool(Info.Size)));
    if (!Buffer) {
      return;
    }
    BOOLEAN Volatile = IsVolatile(Info);
    if (!Volatile) {
      ApplyBoardDefaults(Info, Buffer.Get(), Info.Size);
      ApplyDefaultPatches(mDefaults, Index, Buffer.Get(), Info.Size);
    }
    if (!EFI_ERROR(gRT->SetVariable(Info.Name, &Info.Guid, Volatile ? kVolatileAttributes : kStoredAttributes,
                                    Info.Size, Buffer.Get()))) {
      Created++;
    }
  }
  DEBUG((DEBUG_INFO, "ZR-SETUP %u varstores, %u question defaults, %u variables created\n", mDefaults.VarstoreCount,
         mDefaults.PatchCount, Created));
}

}  // namespace SetupPlatform
