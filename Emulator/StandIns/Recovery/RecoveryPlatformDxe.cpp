/** @file
  The platform's side of OS recovery on the emulated board: the recovery
  settings, the fallback path, the cancel action, the SMM-ready marker, the
  embedded recovery device (the first NVMe disk), the RAM disk factory over
  EDK II's RAM disk driver, the user's request, which it makes once per
  machine at ReadyToBoot, and the boot-failure signal: the boot manager
  reports a boot option that fails to load or to start as a status code,
  and the platform raises the boot-failure event group for it.

  The scenario describes everything in fw_cfg opt/zr/recovery/settings,
  lines of key=value: url, user, password (the agent files), image-url,
  image-user, image-password (for the operating system's agent), policy,
  config-flags, trigger-flags (numbers), embedded (1: the NVMe disk is the
  embedded device), update-allowed (1), fallback (ok or fail), request (a
  trigger type), bench (1: meter the pool from the RAM disk's creation on,
  for make bench). The 256-byte key is fw_cfg opt/zr/recovery/key.
**/

#include "PoolMeter.h"
#include "../StatusCodeLog/StatusCodeListener.h"
#include "RecoveryBench.h"

extern "C" {
#include <Guid/OsRecoveryVariables.h>
#include <Guid/RecoveryRequestRecord.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/EmbeddedDevicePath.h>
#include <Protocol/EmbeddedRecoveryDevice.h>
#include <Protocol/FallbackRecovery.h>
#include <Protocol/NvmExpressPassthru.h>
#include <Protocol/PlatformAction.h>
#include <Protocol/RamDisk.h>
#include <Protocol/RamDiskFactory.h>
#include <Protocol/RecoveryService.h>
#include <Protocol/RecoverySettings.h>
#include <Protocol/ReportStatusCodeHandler.h>
}

namespace {

constexpr UINTN kSettingsMax = 2048;
constexpr UINTN kValueMax = 256;

constinit CHAR8 gSettings[kSettingsMax + 1] = {};
constinit UINT8 gKey[ZR_RECOVERY_KEY_SIZE] = {};
constinit EFI_DEVICE_PATH_PROTOCOL *gEmbeddedPrefix = nullptr;

/// The stand-in's own record that the user's request was made on this machine.
constexpr EFI_GUID kStandInGuid = {0x1F0C5A8E, 0x62D4, 0x4B7A, {0x93, 0x1E, 0x5C, 0x8D, 0x27, 0xB4, 0x0A, 0x61}};

template <UINTN N>
CHAR16 *Wide(const char16_t (&Text)[N])
{
  return reinterpret_cast<CHAR16 *>(const_cast<char16_t *>(Text));
}

BOOLEAN ReadFwCfg(CONST CHAR8 *Name, VOID *Buffer, UINTN Capacity, UINTN *Read)
{
  FIRMWARE_CONFIG_ITEM Item;
  UINTN Size = 0;
  if (!QemuFwCfgIsAvailable() || RETURN_ERROR(QemuFwCfgFindFile(Name, &Item, &Size)) || (Size > Capacity)) {
    return FALSE;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Buffer);
  *Read = Size;
  return TRUE;
}

/// The value of "Key=" in the settings, or FALSE.
BOOLEAN Setting(CONST CHAR8 *Key, CHAR8 *Value, UINTN Capacity)
{
  UINTN KeyLength = AsciiStrLen(Key);
  for (CONST CHAR8 *Line = gSettings; *Line != '\0';) {
    CONST CHAR8 *End = Line;
    while ((*End != '\0') && (*End != '\n')) {
      End++;
    }
    if ((static_cast<UINTN>(End - Line) > KeyLength) && (AsciiStrnCmp(Line, Key, KeyLength) == 0) &&
        (Line[KeyLength] == '=')) {
      UINTN Length = static_cast<UINTN>(End - Line) - KeyLength - 1;
      if ((Length > 0) && (Line[KeyLength + Length] == '\r')) {
        Length--;
      }
      if (Length >= Capacity) {
        return FALSE;
      }
      CopyMem(Value, Line + KeyLength + 1, Length);
      Value[Length] = '\0';
      return TRUE;
    }
    Line = (*End == '\n') ? End + 1 : End;
  }
  return FALSE;
}

UINT64 NumberSetting(CONST CHAR8 *Key, UINT64 Default)
{
  CHAR8 Value[32];
  if (!Setting(Key, Value, sizeof(Value))) {
    return Default;
  }
  return ((Value[0] == '0') && ((Value[1] == 'x') || (Value[1] == 'X'))) ? AsciiStrHexToUint64(Value)
                                                                         : AsciiStrDecimalToUint64(Value);
}

/// A pool CHAR16 copy of a setting; an empty string when it is not set.
CHAR16 *TextSetting(CONST CHAR8 *Key)
{
  CHAR8 Value[kValueMax];
  if (!Setting(Key, Value, sizeof(Value))) {
    Value[0] = '\0';
  }
  UINTN Length = AsciiStrLen(Value);
  auto *Text = static_cast<CHAR16 *>(AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
  if (Text != nullptr) {
    AsciiStrToUnicodeStrS(Value, Text, Length + 1);
  }
  ZeroMem(Value, sizeof(Value));
  return Text;
}

EFI_STATUS FillConfig(ZR_RECOVERY_CONFIG_RECORD *Record, CONST CHAR8 *Url, CONST CHAR8 *User, CONST CHAR8 *Password)
{
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  CopyMem(Record->Key, gKey, sizeof(gKey));
  Record->Url = TextSetting(Url);
  Record->UserName = TextSetting(User);
  Record->Password = TextSetting(Password);
  return ((Record->Url == nullptr) || (Record->UserName == nullptr) || (Record->Password == nullptr))
           ? EFI_OUT_OF_RESOURCES
           : EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetAgentConfig(ZR_RECOVERY_CONFIG_RECORD *Record)
{
  return FillConfig(Record, "url", "user", "password");
}

EFI_STATUS EFIAPI GetImageConfig(ZR_RECOVERY_CONFIG_RECORD *Record)
{
  return FillConfig(Record, "image-url", "image-user", "image-password");
}

EFI_STATUS EFIAPI Unsupported()
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS FillPolicy(UINT8 *Buffer, UINTN Size, UINT32 Bits, UINT32 Flags)
{
  if ((Buffer == nullptr) || (Size < sizeof(ZR_RECOVERY_POLICY_RECORD))) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_RECOVERY_POLICY_RECORD Policy = {Bits, Flags};
  CopyMem(Buffer, &Policy, sizeof(Policy));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetTriggerPolicy(UINT8 *Buffer, UINTN Size)
{
  return FillPolicy(Buffer, Size, 0, static_cast<UINT32>(NumberSetting("trigger-flags", 0)));
}

EFI_STATUS EFIAPI GetRecoveryPolicy(UINT8 *Buffer, UINTN Size)
{
  // Default: embedded source allowed, no waiting between retries, three attempts.
  return FillPolicy(Buffer, Size, static_cast<UINT32>(NumberSetting("policy", 0x3008)),
                    static_cast<UINT32>(NumberSetting("config-flags", 0)));
}

constinit ZR_RECOVERY_SETTINGS_PROTOCOL gSettingsProtocol = {GetAgentConfig, GetImageConfig, Unsupported,
                                                             GetTriggerPolicy, GetRecoveryPolicy};

EFI_STATUS EFIAPI StartFallbackRecovery(UINT32 Type, UINT8 *)
{
  CHAR8 Mode[8];
  BOOLEAN Succeeds = Setting("fallback", Mode, sizeof(Mode)) && (AsciiStrCmp(Mode, "ok") == 0);
  DEBUG((DEBUG_INFO, "ZR-RECOVERY fallback type=%u: %a\n", Type, Succeeds ? "taken" : "failed"));
  return Succeeds ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

constinit ZR_FALLBACK_RECOVERY_PROTOCOL gFallback = {StartFallbackRecovery};

EFI_STATUS EFIAPI RunPostErrorAction()
{
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RunRecoveryCancelAction()
{
  DEBUG((DEBUG_INFO, "ZR-RECOVERY cancel action\n"));
  return EFI_SUCCESS;
}

constinit ZR_PLATFORM_ACTION_PROTOCOL gActions = {RunPostErrorAction, Unsupported, Unsupported,
                                                  Unsupported,        Unsupported, RunRecoveryCancelAction};

BOOLEAN EFIAPI IsEmbeddedUpdateAllowed()
{
  return NumberSetting("update-allowed", 0) != 0;
}

EFI_STATUS EFIAPI GetEmbeddedDeviceLocation(UINT8 *)
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI PrepareEmbeddedDevice()
{
  DEBUG((DEBUG_INFO, "ZR-RECOVERY embedded device prepared\n"));
  return EFI_SUCCESS;
}

constinit ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL gEmbedded = {
  IsEmbeddedUpdateAllowed, Unsupported, Unsupported, Unsupported, GetEmbeddedDeviceLocation, PrepareEmbeddedDevice};

/// The first NVMe controller's path: every volume of the embedded device begins with it.
EFI_STATUS EFIAPI GetPrefixDevicePath(EFI_DEVICE_PATH_PROTOCOL **Prefix)
{
  if (Prefix == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (gEmbeddedPrefix == nullptr) {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &gEfiNvmExpressPassThruProtocolGuid, nullptr, &Count, &Handles))) {
      return EFI_NOT_FOUND;
    }
    EFI_DEVICE_PATH_PROTOCOL *Path = (Count > 0) ? DevicePathFromHandle(Handles[0]) : nullptr;
    gEmbeddedPrefix = (Path != nullptr) ? DuplicateDevicePath(Path) : nullptr;
    FreePool(Handles);
    if (gEmbeddedPrefix == nullptr) {
      return EFI_NOT_FOUND;
    }
  }
  *Prefix = gEmbeddedPrefix;
  return EFI_SUCCESS;
}

constinit ZR_EMBEDDED_DEVICE_PATH_PROTOCOL gEmbeddedPath = {GetPrefixDevicePath};

EFI_STATUS EFIAPI CreateRamDisk(ZR_RAM_DISK_FACTORY_PROTOCOL *, UINT64 Size, EFI_HANDLE *Handle)
{
  if ((Handle == nullptr) || (Size == 0) || (Size % EFI_PAGE_SIZE != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_RAM_DISK_PROTOCOL *RamDisk = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiRamDiskProtocolGuid, nullptr, reinterpret_cast<VOID **>(&RamDisk));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_PHYSICAL_ADDRESS Base = 0;
  Status = gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, EFI_SIZE_TO_PAGES(Size), &Base);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZeroMem(reinterpret_cast<VOID *>(static_cast<UINTN>(Base)), static_cast<UINTN>(Size));
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  Status = RamDisk->Register(Base, Size, &gEfiVirtualDiskGuid, nullptr, &Path);
  if (EFI_ERROR(Status)) {
    gBS->FreePages(Base, EFI_SIZE_TO_PAGES(Size));
    return Status;
  }
  // The path belongs to the RAM disk driver: it is the one installed on the disk.
  EFI_DEVICE_PATH_PROTOCOL *Remaining = Path;
  Status = gBS->LocateDevicePath(&gEfiBlockIoProtocolGuid, &Remaining, Handle);
  DEBUG((DEBUG_INFO, "ZR-RECOVERY ram disk of %lu bytes: %r\n", Size, Status));
  if (NumberSetting("bench", 0) != 0) {
    StartPoolMeter();
  }
  return Status;
}

constinit ZR_RAM_DISK_FACTORY_PROTOCOL gRamDiskFactory = {CreateRamDisk};

/// The user's request, once per machine: the first boot that offers it.
VOID EFIAPI OnReadyToBoot(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  UINT64 Type = NumberSetting("request", 0);
  UINT8 Done = 0;
  UINTN Size = sizeof(Done);
  if ((Type == 0) || !EFI_ERROR(gRT->GetVariable(Wide(u"ZrRecoveryRequestMade"), const_cast<EFI_GUID *>(&kStandInGuid),
                                                 nullptr, &Size, &Done))) {
    return;
  }
  Done = 1;
  gRT->SetVariable(Wide(u"ZrRecoveryRequestMade"), const_cast<EFI_GUID *>(&kStandInGuid),
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Done), &Done);
  ZR_RECOVERY_SERVICE_PROTOCOL *Service = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrRecoveryServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Service)))) {
    DEBUG((DEBUG_INFO, "ZR-RECOVERY no recovery service for the request\n"));
    return;
  }
  UINT8 Record[ZR_RECOVERY_REQUEST_RECORD_SIZE] = {'U', 'S', 'E', 'R'};
  DEBUG((DEBUG_INFO, "ZR-RECOVERY request type=%lu\n", Type));
  EFI_STATUS Status = Service->StartRecovery(static_cast<UINT32>(Type), Record);
  DEBUG((DEBUG_INFO, "ZR-RECOVERY request returned: %r\n", Status));
}

/// A boot option that failed to load or to start: booting the OS failed.
EFI_STATUS EFIAPI OnStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32, EFI_GUID *,
                               EFI_STATUS_CODE_DATA *)
{
  constexpr EFI_STATUS_CODE_VALUE kLoadError = EFI_SOFTWARE_DXE_BS_DRIVER | EFI_SW_DXE_BS_EC_BOOT_OPTION_LOAD_ERROR;
  constexpr EFI_STATUS_CODE_VALUE kFailed = EFI_SOFTWARE_DXE_BS_DRIVER | EFI_SW_DXE_BS_EC_BOOT_OPTION_FAILED;
  if (((Type & EFI_STATUS_CODE_TYPE_MASK) != EFI_ERROR_CODE) || ((Value != kLoadError) && (Value != kFailed))) {
    return EFI_SUCCESS;
  }
  DEBUG((DEBUG_INFO, "ZR-RECOVERY boot option failed, signalling the boot failure\n"));
  EfiEventGroupSignal(&gZrBootFailureEventGuid);
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RecoveryPlatformEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  UINTN Size = 0;
  if (!ReadFwCfg("opt/zr/recovery/settings", gSettings, kSettingsMax, &Size)) {
    return EFI_SUCCESS;  // the scenario has no recovery platform
  }
  gSettings[Size] = '\0';
  UINTN KeySize = 0;
  ReadFwCfg("opt/zr/recovery/key", gKey, sizeof(gKey), &KeySize);

  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(
    &Handle, &gZrRecoverySettingsProtocolGuid, &gSettingsProtocol, &gZrFallbackRecoveryProtocolGuid, &gFallback,
    &gZrPlatformActionProtocolGuid, &gActions, &gZrRamDiskFactoryProtocolGuid, &gRamDiskFactory, nullptr);
  if (!EFI_ERROR(Status) && (NumberSetting("embedded", 0) != 0)) {
    Status = gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrEmbeddedRecoveryDeviceProtocolGuid, &gEmbedded,
                                                    &gZrEmbeddedDevicePathProtocolGuid, &gEmbeddedPath, nullptr);
  }
  EFI_HANDLE Marker = nullptr;
  gBS->InstallProtocolInterface(&Marker, &gZrRecoverySmmReadyMarkerGuid, EFI_NATIVE_INTERFACE, nullptr);
  EFI_EVENT Event = nullptr;
  EfiCreateEventReadyToBootEx(TPL_CALLBACK, OnReadyToBoot, nullptr, &Event);
  ListenToStatusCodesUntilExit(OnStatusCode, TPL_CALLBACK);
  if (NumberSetting("bench", 0) != 0) {
    UINT8 Mark = 1;
    gRT->SetVariable(MutableText(kZrRecoveryBenchVariableName), const_cast<EFI_GUID *>(&kZrRecoveryBenchVariableGuid),
                     EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Mark), &Mark);
  }
  DEBUG((DEBUG_INFO, "ZR-RECOVERY platform (key %lu bytes): %r\n", KeySize, Status));
  return EFI_SUCCESS;
}
