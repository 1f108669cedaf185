/** @file
  The feature setting providers in SMM: records at load, descriptors and
  handler tables at ReadyToLock, the audio factory flags and two signals.
**/

#include "FeatureSettings.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/PcdLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/FeatureCodeHandler.h>
#include <Protocol/PlatformStateQuery.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/VariableAccess.h>
#include <Protocol/VariableRecordOps.h>
}

namespace {

using namespace Features;

constexpr UINT32 FactoryAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

struct Module {
  ZR_VARIABLE_REGISTRY_PROTOCOL *VariableRegistry;
  ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *FieldAccess;
  ZR_VARIABLE_ACCESS_PROTOCOL *Variables;
  EFI_SMM_VARIABLE_PROTOCOL *SmmVariables;
  UINT8 *AudioFlags;  ///< Between Begin and End of a feature-code scan.
};

constinit Module gModule = {};

template <typename T>
T *LocateSmm(EFI_GUID *Guid)
{
  return Zr::LocateInterface<T>(Guid, gSmst->SmmLocateProtocol);
}

ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *FieldAccess()
{
  return Zr::LocateCached(gModule.FieldAccess, &gZrVariableFieldAccessProtocolGuid, gSmst->SmmLocateProtocol);
}

BOOLEAN IsPlatformStateSet()
{
  auto *Query = LocateSmm<ZR_PLATFORM_STATE_QUERY_PROTOCOL>(&gZrPlatformStateQueryProtocolGuid);
  return (Query != nullptr) && (Query->QueryPlatformState != nullptr) && Query->QueryPlatformState();
}

/// A whole variable through the SMM variable service; empty when unreadable or short.
Zr::VariableCopy ReadSetup(CONST CHAR16 *Name, UINTN MinimumSize, EFI_GUID *Guid = &gZrSetupVariableGuid)
{
  auto *Variables = Zr::LocateCached(gModule.SmmVariables, &gEfiSmmVariableProtocolGuid, gSmst->SmmLocateProtocol);
  return Zr::ReadVariableCopy((Variables == nullptr) ? nullptr : Variables->SmmGetVariable, Name, Guid, MinimumSize);
}

/// Reads through the platform's variable service with its context (setup options: flags 0x20).
EFI_STATUS ReadWithContext(CONST CHAR16 *Name, EFI_GUID *Guid, UINT32 Flags, UINT8 *Data, UINTN Size)
{
  if ((gModule.Variables == nullptr) || (gModule.Variables->ReadVariable == nullptr)) {
    return EFI_NOT_FOUND;
  }
  ZR_VARIABLE_ACCESS_CONTEXT Context = {Flags, 0, 0};
  UINTN Read = Size;
  EFI_STATUS Status = gModule.Variables->ReadVariable(&Context, MutableText(Name), Guid, nullptr, &Read, Data);
  return (!EFI_ERROR(Status) && (Read < Size)) ? EFI_BAD_BUFFER_SIZE : Status;
}

EFI_STATUS WriteWithContext(CONST CHAR16 *Name, EFI_GUID *Guid, UINT32 Flags, UINT8 *Data, UINTN Size)
{
  if ((gModule.Variables == nullptr) || (gModule.Variables->WriteVariable == nullptr)) {
    return EFI_NOT_FOUND;
  }
  ZR_VARIABLE_ACCESS_CONTEXT Context = {Flags, 0, 0};
  return gModule.Variables->WriteVariable(&Context, MutableText(Name), Guid, FactoryAttributes, Size, Data);
}

EFI_STATUS WriteAudioConfigFlags(UINT8 *Data)
{
  return WriteWithContext(u"SystemAudioDeviceConfigFlags"_c16, &gZrFactoryConfigGuid, ZR_ACCESS_FLAG_FACTORY_WRITE,
                          Data, AudioConfigFlagsSize);
}

// Handler tables and record operations, one set per group.
template <UINTN G, ZR_SETTING_SLOT Slot>
EFI_STATUS EFIAPI Handler(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  return RunSettingSlot(&Groups[G].Provider, FieldAccess(), Slot, Key, Obj, Context);
}

template <UINTN G>
constinit ZR_SETTING_HANDLER_PROTOCOL HandlerTable = {
  Handler<G, ZrSettingSlotGet>, Handler<G, ZrSettingSlotSet>, Handler<G, ZrSettingSlotReserved>,
  Handler<G, ZrSettingSlotGetRepset>, Handler<G, ZrSettingSlotSetRepset>};

template <UINTN G, UINTN Slot>
EFI_STATUS EFIAPI RecordOp(UINT16 *Arg)
{
  return (G == CoolControl) ? EFI_UNSUPPORTED
                            : RunVariableRecordOp(gModule.VariableRegistry, Groups[G].Record, Slot, Arg);
}

template <UINTN G>
EFI_STATUS RegisterRecord()
{
  Zr::LocateCached(gModule.VariableRegistry, &gZrVariableRegistryProtocolGuid, gSmst->SmmLocateProtocol);
  constexpr ZR_VARIABLE_RECORD_OPS_PROTOCOL Slots = {
    {RecordOp<G, 0>, RecordOp<G, 1>, RecordOp<G, 2>, RecordOp<G, 3>, RecordOp<G, 4>}};
  return RegisterVariableRecord(gModule.VariableRegistry, Groups[G].Record, &Slots, gSmst->SmmInstallProtocolInterface);
}

/// The group's rules from its variables; FALSE when the group is not to be registered.
BOOLEAN ApplyGroupRules(UINTN G)
{
  switch (G) {
  case Audio: ApplyAudioRules(ReadSetup(u"SystemAudioInfo"_c16, 4).View()); return TRUE;
  case Prompts: ApplyPromptRules(ReadSetup(u"ConfigChangePrompt"_c16, 4).View()); return TRUE;
  case Dptf: ApplyDptfRules(ReadSetup(u"DptfOptions"_c16, 12).View()); return TRUE;
  case Optane: {
    UINT8 Security[SecurityOptionsSize] = {};
    UINT8 OptaneBytes[OptaneOptionsSize] = {};
    BOOLEAN Read = !EFI_ERROR(ReadWithContext(u"ZR_SecurityOptions"_c16, &gZrSetupVariableGuid,
                                              ZR_ACCESS_FLAG_SETUP_READ, Security, sizeof(Security))) &&
                   !EFI_ERROR(ReadWithContext(u"IntelOptaneOptions"_c16, &gZrSetupVariableGuid,
                                              ZR_ACCESS_FLAG_SETUP_READ, OptaneBytes, sizeof(OptaneBytes)));
    if (Read) {
      ApplyOptaneRule(Zr::ByteView(Security), Zr::ByteView(OptaneBytes), IsPlatformStateSet());
    }
    return TRUE;
  }
  case Storage: {
    VOID *Map = PcdGetPtr(PcdStoragePortMap);
    UINTN Size = PcdGetSize(PcdStoragePortMap);
    return ApplyStorageRules(Zr::ByteView(static_cast<CONST UINT8 *>(Map), (Map == nullptr) ? 0 : Size));
  }
  default: return TRUE;
  }
}

/// The checkpoint step of a group's ReadyToLock work; 0 for groups without one.
constexpr UINT32 ReadyToLockStep(UINTN G)
{
  switch (G) {
  case Audio: return 0x528;
  case CpuPower: return 0x51C;
  case Prompts: return 0x51B;
  case Storage: return 0x523;
  default: return 0;
  }
}

template <UINTN G>
EFI_STATUS RegisterGroup()
{
  auto *Registry = LocateSmm<ZR_SETTING_REGISTRY_PROTOCOL>(&gZrSettingRegistryProtocolGuid);
  if (Registry == nullptr) {
    return EFI_NOT_FOUND;
  }
  if (!ApplyGroupRules(G)) {
    return EFI_NOT_FOUND;
  }
  EFI_STATUS Status = RegisterGroupSettings(Registry, static_cast<GroupIndex>(G));
  if (!EFI_ERROR(Status)) {
    EFI_HANDLE Handle = nullptr;
    Status = gSmst->SmmInstallProtocolInterface(&Handle, Groups[G].Descriptors[0].HandlerGuid, EFI_NATIVE_INTERFACE,
                                                &HandlerTable<G>);
  }
  FieldAccess();
  return Status;
}

template <UINTN G>
EFI_STATUS EFIAPI GroupReadyToLock(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  if constexpr (ReadyToLockStep(G) != 0) {
    Zr::SettingCheckpoint Checkpoint(ReadyToLockStep(G), &gEfiCallerIdGuid);
    return RegisterGroup<G>();
  } else {
    return RegisterGroup<G>();
  }
}

template <UINTN G>
EFI_STATUS StartGroup()
{
  VOID *Registration = nullptr;
  if (Groups[G].Count != 0) {
    gSmst->SmmRegisterProtocolNotify(&gEfiSmmReadyToLockProtocolGuid, GroupReadyToLock<G>, &Registration);
  }
  return RegisterRecord<G>();
}

EFI_STATUS EFIAPI GetOptaneDefaults(BOOLEAN Flag, UINT8 **Data, UINTN *Size)
{
  if (!Flag || (Data == nullptr) || (Size == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::PoolPtr<UINT8> Defaults = Zr::AllocateZeroed<UINT8>(OptaneOptionsSize);
  if (!Defaults) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT8 Current[OptaneOptionsSize] = {};
  if (!IsPlatformStateSet() && !EFI_ERROR(ReadWithContext(u"IntelOptaneOptions"_c16, &gZrSetupVariableGuid,
                                                          ZR_ACCESS_FLAG_SETUP_READ, Current, sizeof(Current)))) {
    Defaults[0] = Current[0];
  }
  *Data = Defaults.Release();
  *Size = OptaneOptionsSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BeginFeatureCodes()
{
  Zr::PoolPtr<UINT8> Old(Zr::Exchange<UINT8 *>(gModule.AudioFlags, nullptr));
  Zr::PoolPtr<UINT8> Flags = Zr::AllocateZeroed<UINT8>(AudioConfigFlagsSize);
  if (!Flags) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status =
    ReadWithContext(u"SystemAudioDeviceConfigFlags"_c16, &gZrFactoryConfigGuid, 0, Flags.Get(), AudioConfigFlagsSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Flags[0] = 0;
  Flags[1] = 0;
  gModule.AudioFlags = Flags.Release();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CheckFeatureCode(CHAR16 *Code)
{
  INTN Flag = AudioFlagOfCode(Code);
  if ((gModule.AudioFlags != nullptr) && (Flag >= 0)) {
    gModule.AudioFlags[Flag] = 1;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI EndFeatureCodes()
{
  Zr::PoolPtr<UINT8> Flags(Zr::Exchange<UINT8 *>(gModule.AudioFlags, nullptr));
  return Flags ? WriteAudioConfigFlags(Flags.Get()) : EFI_SUCCESS;
}

EFI_STATUS EFIAPI ResetAudioConfigFlags(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  Zr::SettingCheckpoint Checkpoint(0x527, &gEfiCallerIdGuid);
  UINT8 Zero[AudioConfigFlagsSize] = {};
  return WriteAudioConfigFlags(Zero);
}

EFI_STATUS EFIAPI OptaneStorageModeSync(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  UINT8 Hdd[2] = {};
  UINT8 OptaneBytes[OptaneOptionsSize] = {};
  UINT8 Security[SecurityOptionsSize] = {};
  EFI_STATUS Status =
    ReadWithContext(u"HddOptions"_c16, &gZrSetupVariableGuid, ZR_ACCESS_FLAG_SETUP_READ, Hdd, sizeof(Hdd));
  BOOLEAN HddRead = !EFI_ERROR(Status);
  Status = ReadWithContext(u"IntelOptaneOptions"_c16, &gZrSetupVariableGuid, ZR_ACCESS_FLAG_SETUP_READ, OptaneBytes,
                           sizeof(OptaneBytes));
  BOOLEAN OptaneRead = !EFI_ERROR(Status);
  Status = ReadWithContext(u"ZR_SecurityOptions"_c16, &gZrSetupVariableGuid, ZR_ACCESS_FLAG_SETUP_READ, Security,
                           sizeof(Security));
  if (!EFI_ERROR(Status) && HddRead && OptaneRead &&
      OptaneShouldFollowStorageMode(Zr::ByteView(Hdd), Zr::ByteView(OptaneBytes), Zr::ByteView(Security))) {
    OptaneBytes[0] = 1;
    Status = WriteWithContext(u"IntelOptaneOptions"_c16, &gZrSetupVariableGuid, 0, OptaneBytes, sizeof(OptaneBytes));
  }
  return Status;
}

EFI_STATUS AudioSettingsInit()
{
  Zr::SettingCheckpoint Checkpoint(0x501, &gEfiCallerIdGuid);
  VOID *Registration = nullptr;
  gSmst->SmmRegisterProtocolNotify(&gEfiSmmReadyToLockProtocolGuid, GroupReadyToLock<Audio>, &Registration);

  Zr::PoolPtr<ZR_FEATURE_CODE_HANDLER_PROTOCOL> Codes = Zr::AllocateZeroed<ZR_FEATURE_CODE_HANDLER_PROTOCOL>();
  if (Codes) {
    *Codes.Get() = {BeginFeatureCodes, CheckFeatureCode, EndFeatureCodes};
    EFI_HANDLE Handle = nullptr;
    if (!EFI_ERROR(gSmst->SmmInstallProtocolInterface(&Handle, &gZrFeatureCodeHandlerProtocolGuid, EFI_NATIVE_INTERFACE,
                                                      Codes.Get()))) {
      Codes.Release();
    }
  }

  gModule.Variables = LocateSmm<ZR_VARIABLE_ACCESS_PROTOCOL>(&gZrVariableAccessProtocolGuid);
  UINT8 Flags[AudioConfigFlagsSize] = {};
  if (ReadWithContext(u"SystemAudioDeviceConfigFlags"_c16, &gZrFactoryConfigGuid, 0, Flags, sizeof(Flags)) ==
      EFI_NOT_FOUND) {
    UINT8 Zero[AudioConfigFlagsSize] = {};
    WriteAudioConfigFlags(Zero);
  }
  gSmst->SmmRegisterProtocolNotify(&gZrAudioConfigFlagsResetSignalGuid, ResetAudioConfigFlags, &Registration);
  return RegisterRecord<Audio>();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI FeatureSettingsEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  ResetDescriptors();
  Groups[Optane].Record->Provider = GetOptaneDefaults;
  Groups[AppDriver].Record->DefaultData[0] = 1;

  AudioSettingsInit();
  {
    Zr::SettingCheckpoint Checkpoint(0x502, &gEfiCallerIdGuid);
    StartGroup<CpuPower>();
  }
  StartGroup<Prompts>();
  StartGroup<Dptf>();
  StartGroup<CoolControl>();
  StartGroup<Optane>();
  VOID *Registration = nullptr;
  gSmst->SmmRegisterProtocolNotify(&gZrOptaneOptionSyncSignalGuid, OptaneStorageModeSync, &Registration);
  StartGroup<Storage>();
  StartGroup<AppDriver>();
  return EFI_SUCCESS;
}
