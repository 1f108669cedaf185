/** @file
  One recovery run: the settings, the manifests of the allowed sources, the
  RAM disk and its files, the refreshed embedded device, the variables for
  the operating system's recovery agent, and the boot from the RAM disk.
  Every run ends in a cold reset.
**/

#include <Zr/Pool.h>
#include <Zr/Scopes.h>

#include "DownloadUrl.h"
#include "RecoveryPaths.h"
#include "ReimageAgent.h"
#include "SecretText.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/EmbeddedRecoveryDeviceLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/FallbackRecovery.h>
#include <Protocol/RecoveryService.h>
}

namespace Recovery {
namespace {

constexpr UINT32 kAgentAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kStoredAttributes = EFI_VARIABLE_NON_VOLATILE | kAgentAttributes;
constexpr char16_t kAgentLoaderPath[] = u"\\efi\\boot\\bootx64.efi";

constexpr UINTN kAgentConfigWhich = 1;
constexpr UINTN kImageConfigWhich = 2;

constinit UINT8 gKey[ZR_RECOVERY_KEY_SIZE] = {};
constinit BOOLEAN gKeySet = FALSE;

/// The module's working copy of a configuration record.
struct AgentConfig {
  UINT8 Key[ZR_RECOVERY_KEY_SIZE] = {};
  SecretText UserName;
  SecretText Password;
  SecretText Url;
};

/// A wiped-on-free copy of a settings string (the caller owned it).
VOID DropSettingsText(CHAR16 *Text)
{
  if (Text != nullptr) {
    ZeroMem(Text, StrSize(Text));
    FreePool(Text);
  }
}

ZR_RECOVERY_SETTINGS_PROTOCOL *Settings()
{
  return Locate<ZR_RECOVERY_SETTINGS_PROTOCOL>(&gZrRecoverySettingsProtocolGuid);
}

EFI_STATUS GetRecoveryConfig(UINTN Which, AgentConfig *Config)
{
  if ((Which < kAgentConfigWhich) || (Which > kImageConfigWhich) || (Config == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_RECOVERY_SETTINGS_PROTOCOL *Service = Settings();
  if (Service == nullptr) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<ZR_RECOVERY_CONFIG_RECORD> Record;
  EFI_STATUS Status = AllocateRuntimeZeroPoolInto(Record.VoidSlot(), sizeof(ZR_RECOVERY_CONFIG_RECORD));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = (Which == kAgentConfigWhich) ? Service->GetAgentConfig(Record.Get()) : Service->GetImageConfig(Record.Get());
  if (!EFI_ERROR(Status)) {
    CopyMem(Config->Key, Record->Key, sizeof(Config->Key));
    Status = NarrowText(Record->Url, &Config->Url);
  }
  if (!EFI_ERROR(Status)) {
    Status = NarrowText(Record->UserName, &Config->UserName);
  }
  if (!EFI_ERROR(Status)) {
    Status = NarrowText(Record->Password, &Config->Password);
  }
  DropSettingsText(Record->UserName);
  DropSettingsText(Record->Password);
  DropSettingsText(Record->Url);
  ZeroMem(Record.Get(), sizeof(ZR_RECOVERY_CONFIG_RECORD));
  return Status;
}

/// The configured URL with the credentials, as the network source's base.
EFI_STATUS SetBaseUrlFromConfig(CONST AgentConfig &Config)
{
  UINTN Capacity = DownloadUrlCapacity(Config.Url.Get(), Config.UserName.Get(), Config.Password.Get());
  SecretText Url;
  *Url.Slot() = static_cast<CHAR8 *>(AllocateZeroPool(Capacity));
  if (Url.Get() == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status =
    BuildDownloadUrl(Config.Url.Get(), Config.UserName.Get(), Config.Password.Get(), Url.Get(), Capacity);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Length = AsciiStrLen(Url.Get());
  auto *Wide = static_cast<CHAR16 *>(AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
  if (Wide == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    Wide[Index] = static_cast<UINT8>(Url.Get()[Index]);
  }
  SetBaseUrl(Wide);
  return EFI_SUCCESS;
}

EFI_STATUS SetAgentVariable(CONST CHAR16 *Name, UINTN Size, CONST VOID *Data)
{
  return gRT->SetVariable(MutableText(Name), &gZrOsRecoveryAgentVariableGuid, kAgentAttributes, Size,
                          const_cast<VOID *>(Data));
}

EFI_STATUS SetAgentText(CONST CHAR16 *Name, CONST CHAR8 *Text)
{
  return ((Text == nullptr) || (Text[0] == '\0')) ? EFI_SUCCESS : SetAgentVariable(Name, AsciiStrSize(Text), Text);
}

EFI_STATUS PublishAgentVariables(UINT32 Type, CONST AgentConfig &Config)
{
  EFI_STATUS Status = SetAgentText(Wide(ZR_OS_RECOVERY_IMAGE_SRC_NAME), Config.Url.Get());
  if (!EFI_ERROR(Status)) {
    Status = SetAgentText(Wide(ZR_OS_RECOVERY_USERNAME_NAME), Config.UserName.Get());
  }
  if (!EFI_ERROR(Status)) {
    // The operating system's agent reads it from here; it is never shown or logged.
    Status = SetAgentText(Wide(ZR_OS_RECOVERY_PASSWORD_NAME), Config.Password.Get());
  }
  if (!EFI_ERROR(Status)) {
    Status = SetAgentVariable(Wide(ZR_OS_RECOVERY_IMAGE_SIGN_NAME), sizeof(Config.Key), Config.Key);
  }
  UINT8 Managed = ReadOsRecoveryNeeded() ? 1 : 0;
  if (!EFI_ERROR(Status)) {
    Status = SetAgentVariable(Wide(ZR_OS_RECOVERY_MANAGED_NAME), sizeof(Managed), &Managed);
  }
  ZR_RECOVERY_SETTINGS_PROTOCOL *Service = nullptr;
  if (!EFI_ERROR(Status)) {
    Service = Settings();
    Status = (Service == nullptr) ? EFI_NOT_FOUND : EFI_SUCCESS;
  }
  if (!EFI_ERROR(Status) && ((Managed != 0) || (Type == ZR_RECOVERY_TRIGGER_OS_REQUEST))) {
    ZR_RECOVERY_POLICY_RECORD Trigger = {};
    if (EFI_ERROR(Service->GetTriggerPolicy(reinterpret_cast<UINT8 *>(&Trigger), sizeof(Trigger)))) {
      Trigger.Flags = 0;
    }
    Status = SetAgentVariable(Wide(ZR_OS_RECOVERY_TRIGGER_FLAGS_NAME), sizeof(Trigger.Flags), &Trigger.Flags);
  }
  if (!EFI_ERROR(Status)) {
    ZR_RECOVERY_POLICY_RECORD Policy = {};
    if (EFI_ERROR(Service->GetRecoveryPolicy(reinterpret_cast<UINT8 *>(&Policy), sizeof(Policy)))) {
      Policy.Flags = 0;
    }
    Status = SetAgentVariable(Wide(ZR_OS_RECOVERY_CONFIG_FLAGS_NAME), sizeof(Policy.Flags), &Policy.Flags);
  }
  if (EFI_ERROR(Status)) {
    RecordFailureStage(ZR_RECOVERY_STAGE_PUBLISH);
  }
  return Status;
}

EFI_STATUS CopyToEmbeddedDevice(EFI_HANDLE Partition)
{
  EFI_HANDLE Device = nullptr;
  EFI_STATUS Status = FindEmbeddedDeviceFileSystem(&Device);
  if (!EFI_ERROR(Status)) {
    Zr::FileHandle RamDisk(OpenRootDirectory(Partition));
    Zr::FileHandle Embedded(OpenRootDirectory(Device));
    if (!RamDisk || !Embedded) {
      Status = EFI_NOT_FOUND;
    } else {
      // The copy goes on after a failed delete, but the device is not fresh then.
      Status = DeleteTree(Embedded.Get(), nullptr, kProtectedPaths, Zr::CountOf(kProtectedPaths));
      EFI_STATUS Copied = CopyTree(RamDisk.Get(), Embedded.Get());
      if (!EFI_ERROR(Status)) {
        Status = Copied;
      }
    }
  }
  if (EFI_ERROR(Status)) {
    RecordFailureStage(ZR_RECOVERY_STAGE_EMBEDDED_UPDATE);
    return Status;
  }
  return RecordEmbeddedDeviceUpdated();
}

/// Empties the partition between two manifests.
EFI_STATUS EmptyPartition(EFI_HANDLE Partition)
{
  Zr::FileHandle Root(OpenRootDirectory(Partition));
  return Root ? DeleteTree(Root.Get(), nullptr, nullptr, 0) : EFI_NOT_FOUND;
}

/// What the run got to.
struct RunState {
  EFI_HANDLE Partition = nullptr;
  CONST ManifestRecord *Used = nullptr;
  UINT32 LastSource = ZR_RECOVERY_SMM_NO_SOURCE;
};

/// Settings, manifests, RAM disk and the first manifest whose files arrive whole.
EFI_STATUS FillRamDisk(UINT32 Type, INT32 Source, RunState *State)
{
  {
    AgentConfig Agent;
    EFI_STATUS Status = GetRecoveryConfig(kAgentConfigWhich, &Agent);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    // Without a base URL the network source fails by itself; the others still work.
    SetBaseUrlFromConfig(Agent);
    CopyMem(gKey, Agent.Key, sizeof(gKey));
    gKeySet = TRUE;
  }

  EFI_STATUS Status = CollectManifests(Source);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  RecordManifestList();
  Status = CreateRecoveryRamDisk(&State->Partition);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  UINTN Count = 0;
  ManifestRecord *CONST *List = ManifestList(&Count);
  for (UINTN Index = 0; Index < Count; Index++) {
    State->LastSource = List[Index]->Source;
    Status = ProcessManifest(State->Partition, *List[Index], Type);
    if (!EFI_ERROR(Status)) {
      State->Used = List[Index];
      return EFI_SUCCESS;
    }
    EFI_STATUS Last = Status;
    if (EFI_ERROR(EmptyPartition(State->Partition)) || (Index + 1 == Count)) {
      return (Last == kStatusDownloadAttemptsUsed) ? kStatusDownloadAttemptsUsed : kStatusNoValidManifest;
    }
  }
  return kStatusNoValidManifest;
}

/// Publishes the agent's variables and boots it from the RAM disk; returns
/// only when that could not be done or the agent came back.
EFI_STATUS BootRecoveryAgent(UINT32 Type, CONST RunState &State)
{
  BOOLEAN UpdateAllowed = IsEmbeddedUpdateAllowed();
  if (UpdateAllowed && ((State.Used->Source == kSourceNetwork) || (State.Used->Source == kSourceLocalVolume))) {
    CopyToEmbeddedDevice(State.Partition);
  }
  if (UpdateAllowed) {
    UINT16 Version = State.Used->AgentVersion;
    gRT->SetVariable(Wide(ZR_OS_RECOVERY_AGENT_VER_NAME), &gZrOsRecoveryVariableGuid, kStoredAttributes,
                     sizeof(Version), &Version);
  }
  {
    AgentConfig Image;
    EFI_STATUS Status = GetRecoveryConfig(kImageConfigWhich, &Image);
    if (!EFI_ERROR(Status)) {
      Status = PublishAgentVariables(Type, Image);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  CloseReadyToBootEvents();

  ZR_LOAD_OPTION_RECORD Option = {};
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(FileDevicePath(State.Partition, Wide(kAgentLoaderPath)));
  EFI_STATUS Status =
    Path ? InitializeLoadOption(&Option, ZR_LOAD_OPTION_NUMBER_UNASSIGNED, ZR_LOAD_OPTION_TYPE_BOOT, LOAD_OPTION_ACTIVE,
                                Wide(kAgentLoaderPath), Path.Get(), nullptr, 0, nullptr)
         : EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(Status)) {
    RecordFailureStage(ZR_RECOVERY_STAGE_BOOT_OPTION);
    return Status;
  }
  SetLargestGraphicsMode();
  gST->ConOut->ClearScreen(gST->ConOut);
  LaunchBootOption(&Option);
  FreeLoadOption(&Option);
  return EFI_SUCCESS;
}

/// The platform's own recovery path after a failed run; EFI_SUCCESS when it took over.
EFI_STATUS HandToFallback(UINT32 Type, UINT8 *RequestRecord)
{
  UINT32 Cleared = 0;
  gRT->SetVariable(Wide(ZR_OS_RECOVERY_STATUS_NAME), &gZrOsRecoveryVariableGuid, kStoredAttributes, sizeof(Cleared),
                   &Cleared);
  CloseReadyToBootEvents();
  auto *Fallback = Locate<ZR_FALLBACK_RECOVERY_PROTOCOL>(&gZrFallbackRecoveryProtocolGuid);
  if (Fallback == nullptr) {
    return kStatusNoRecoverySource;
  }
  return EFI_ERROR(Fallback->StartFallbackRecovery(Type, RequestRecord)) ? kStatusFallbackFailed : EFI_SUCCESS;
}

}  // namespace

BOOLEAN IsSourceAllowed(UINT32 Kind)
{
  if (Kind == kSourceNetwork) {
    ZR_NVR Flags = {};
    return EFI_ERROR(ReadFeatureFlags(&Flags)) || (Flags.NetworkRecoveryAllowed != 0);
  }
  if (!IsEmbeddedDeviceEnabled()) {
    return FALSE;
  }
  ZR_RECOVERY_POLICY_RECORD Policy = {};
  return EFI_ERROR(GetRecoveryPolicy(&Policy)) || ((Policy.Bits & ZR_RECOVERY_POLICY_EMBEDDED_SOURCE) != 0);
}

EFI_STATUS GetRecoveryPolicy(ZR_RECOVERY_POLICY_RECORD *Policy)
{
  ZR_RECOVERY_SETTINGS_PROTOCOL *Service = Settings();
  if (Service == nullptr) {
    return EFI_NOT_FOUND;
  }
  return Service->GetRecoveryPolicy(reinterpret_cast<UINT8 *>(Policy), sizeof(*Policy));
}

CONST UINT8 *ModuleKey()
{
  return gKeySet ? gKey : nullptr;
}

[[noreturn]] VOID RunRecovery(UINT32 Type, INT32 Source, UINT8 *RequestRecord)
{
  if (IsSourceAllowed(kSourceEmbedded)) {
    ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL *Device = nullptr;
    if (!EFI_ERROR(GetEmbeddedRecoveryDevice(&Device))) {
      Device->PrepareEmbeddedDevice();
    }
  }
  // The agent's boot must not rewrite the memory-type statistics.
  PcdSetBoolS(PcdMemoryTypeCheckEnable, FALSE);
  SendRecoverySmmRequest(ZR_RECOVERY_SMM_STARTED, ModuleRequestRecord(), static_cast<UINT8>(Type));

  RunState State;
  EFI_STATUS Status = FillRamDisk(Type, Source, &State);
  SendRecoveryFinished(RequestRecord, static_cast<UINT8>(Type), State.LastSource);

  BOOLEAN ShowError = TRUE;
  if (!EFI_ERROR(Status)) {
    Status = BootRecoveryAgent(Type, State);
    ShowError = EFI_ERROR(Status);
  } else if ((Status != kStatusDownloadAttemptsUsed) && !IsEmbeddedUpdateAllowed() && (Source != kRequestNetworkOnly)) {
    Status = HandToFallback(Type, RequestRecord);
    ShowError = EFI_ERROR(Status);
  }
  if (ShowError) {
    UINT32 Code = static_cast<UINT32>(Status);
    gRT->SetVariable(Wide(ZR_OS_RECOVERY_STATUS_NAME), &gZrOsRecoveryVariableGuid, kStoredAttributes, sizeof(Code),
                     &Code);
    ShowRecoveryError(Status, Type);
  }
  ResetPlatform(EfiResetCold);
  CpuDeadLoop();
  for (;;) {}
}

}  // namespace Recovery
