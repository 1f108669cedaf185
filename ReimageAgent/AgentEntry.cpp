/** @file
  The recovery service, its module entry and the triggers that start a
  recovery by themselves: the operating system's request, a trigger left
  pending for this boot, and a failed boot.
**/

#include <Zr/Pool.h>
#include <Zr/Scopes.h>
#include <Zr/Tpl.h>

#include "ReimageAgent.h"
#include "ReimageAgentStrings.h"

extern "C" {
#include <Guid/BootOrderRecord.h>
#include <Guid/ZrFactoryVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/EmbeddedRecoveryDeviceLib.h>
#include <Library/PcdLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/FallbackRecovery.h>
#include <Protocol/HiddenVolumeLabel.h>
#include <Protocol/PlatformAction.h>
#include <Protocol/RecoveryPendingHook.h>
#include <Protocol/RecoveryPendingHook2.h>
#include <Protocol/RecoveryService.h>

extern UINT8 ReimageAgentStrings[];
}

namespace Recovery {
namespace {

constexpr char16_t kFeatureFlagsName[] = u"ZrNvr";
constexpr char16_t kSecurityOptionsName[] = u"ZR_SecurityOptions";
constexpr char16_t kFactoryConfigFlagsName[] = u"FactoryConfigFlags";
constexpr UINTN kSourceMenuCancel = 2;

constinit EFI_HII_HANDLE gStrings = nullptr;
constinit UINT8 gPendingTrigger = 0;
constinit EFI_EVENT gOsRequestEvent = nullptr;
constinit EFI_EVENT gPendingTriggerEvent = nullptr;
constinit VOID *gSettingsRegistration = nullptr;
constinit VOID *gLabelRegistration = nullptr;
constinit VOID *gBootOrderRegistration = nullptr;

EFI_STATUS EFIAPI StartRecovery(UINT32 Type, UINT8 *RequestRecord);
EFI_STATUS EFIAPI ShowNoDiskOptionMessage(INT32 Kind);

constinit ZR_RECOVERY_SERVICE_PROTOCOL gService = {StartRecovery, ShowNoDiskOptionMessage};

EFI_STATUS InstallMarker(EFI_GUID *Guid)
{
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, Guid, EFI_NATIVE_INTERFACE, nullptr);
}

/// A variable of exactly Size bytes.
EFI_STATUS ReadExactVariable(CONST CHAR16 *Name, EFI_GUID *Guid, VOID *Data, UINTN Size)
{
  UINTN Read = Size;
  EFI_STATUS Status = gRT->GetVariable(MutableText(Name), Guid, nullptr, &Read, Data);
  if (!EFI_ERROR(Status) && (Read != Size)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  return Status;
}

/// Selection 0 network, 1 local; anything else every source (a cancel for type 1).
EFI_STATUS ShowSourceMenu(BOOLEAN NetworkAllowed, UINT32 Type, INT32 *Source, BOOLEAN *Cancelled)
{
  UINT64 Selection = kSourceMenuCancel;
  EFI_STATUS Status = EFI_SUCCESS;
  {
    Zr::ConsoleDialogScope Console;
    if (NetworkAllowed) {
      if (Type == ZR_RECOVERY_TRIGGER_RUNTIME_GUARD) {
        Status = MessageBoxByIds(Text::kMenuTitle, 2, 2, 1, &Selection, 0, 0, 0, UINTN{Text::kRestoreAsked},
                                 UINTN{Text::kMakeSelection}, UINTN{Text::kRestoreNetwork}, UINTN{Text::kRestoreLocal});
      } else {
        Status = MessageBoxByIds(Text::kMenuTitle, 2, 3, 2, &Selection, 0, 0, 0, UINTN{Text::kRestoreAsked},
                                 UINTN{Text::kMakeSelection}, UINTN{Text::kRestoreNetwork}, UINTN{Text::kRestoreLocal},
                                 UINTN{Text::kCancel});
      }
    } else if (Type != ZR_RECOVERY_TRIGGER_RUNTIME_GUARD) {
      Status = MessageBoxByIds(Text::kMenuTitle, 2, 2, 1, &Selection, 0, 0, 0, UINTN{Text::kRestoreAsked},
                               UINTN{Text::kMakeSelection}, UINTN{Text::kRestoreLocal}, UINTN{Text::kCancel});
      // Without the network button every position means one more.
      Selection++;
    }
  }
  if (Status == EFI_ABORTED) {
    Selection = kSourceMenuCancel;
  }
  *Cancelled = FALSE;
  if (Selection == 0) {
    *Source = kRequestNetworkOnly;
  } else if (Selection == 1) {
    *Source = kRequestLocalOnly;
  } else {
    *Source = kRequestAllSources;
    *Cancelled = (Type == ZR_RECOVERY_TRIGGER_USER);
  }
  return EFI_SUCCESS;
}

BOOLEAN ConfirmBootFailureRecovery()
{
  ZR_SECURITY_OPTIONS Security = {};
  BOOLEAN Legacy =
    !EFI_ERROR(ReadExactVariable(Wide(kSecurityOptionsName), &gZrSetupVariableGuid, &Security, sizeof(Security))) &&
    (Security.LegacySupport != 0);
  if (Legacy) {
    return ConfirmWithCode(FALSE, Text::kTavrin, Text::kEnterCode, 0, 1, 4, UINTN{Text::kNoUefiOsFound},
                           UINTN{Text::kLegacyPressEsc}, UINTN{Text::kOneSpace}, UINTN{Text::kWarningReinstall});
  }
  return ConfirmWithCode(FALSE, Text::kTavrin, Text::kEnterCode, 0, 1, 4, UINTN{Text::kNoOsFound},
                         UINTN{Text::kOneSpace}, UINTN{Text::kWarningDestroy}, UINTN{Text::kOneSpace});
}

EFI_STATUS EFIAPI StartRecovery(UINT32 Type, UINT8 *RequestRecord)
{
  if (InManufacturingMode()) {
    return EFI_INVALID_PARAMETER;
  }
  if (IsFactoryMode()) {
    if (Type != ZR_RECOVERY_TRIGGER_USER) {
      return EFI_INVALID_PARAMETER;
    }
    auto *Fallback = Locate<ZR_FALLBACK_RECOVERY_PROTOCOL>(&gZrFallbackRecoveryProtocolGuid);
    return (Fallback == nullptr) ? EFI_NOT_FOUND : Fallback->StartFallbackRecovery(Type, RequestRecord);
  }

  ZR_NVR Flags = {};
  EFI_STATUS Status = ReadFeatureFlags(&Flags);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Flags.RecoveryEnabled == 0) {
    return EFI_SUCCESS;
  }

  UINT8 Pending = 0;
  if ((Type == ZR_RECOVERY_TRIGGER_BOOT_FAILURE) && !ReadOsRecoveryPendingTrigger(&Pending) &&
      (Flags.RecoverAfterBootFailure != 0) && (Flags.ConfirmBootFailureRecovery != 0) &&
      !ConfirmBootFailureRecovery()) {
    return EFI_ABORTED;
  }

  Status = SendRecoverySmmRequest(ZR_RECOVERY_SMM_ACCEPTED, RequestRecord, static_cast<UINT8>(Type));
  if (EFI_ERROR(Status)) {
    return Status;
  }

  INT32 Source = kRequestAllSources;
  BOOLEAN Cancelled = FALSE;
  switch (Type) {
  case ZR_RECOVERY_TRIGGER_USER:
  case ZR_RECOVERY_TRIGGER_RUNTIME_GUARD:
    ShowSourceMenu(Flags.NetworkRecoveryAllowed != 0, Type, &Source, &Cancelled);
    break;
  case ZR_RECOVERY_TRIGGER_BOOT_FAILURE:
  case ZR_RECOVERY_TRIGGER_OS_REQUEST: break;
  default: return EFI_ABORTED;
  }
  if (Cancelled) {
    ResetPlatform(EfiResetWarm);
    return EFI_ABORTED;
  }

  // The flow waits on the user and the network, so it runs at the lowest level.
  Zr::ApplicationTplScope Application;
  RunRecovery(Type, Source, RequestRecord);
}

EFI_STATUS EFIAPI ShowNoDiskOptionMessage(INT32 Kind)
{
  UINT64 Selection = MAX_UINT64;
  EFI_STATUS Status;
  {
    Zr::ConsoleDialogScope Console;
    switch (Kind) {
    case 0:
      Status = MessageBoxByIds(Text::kTavrin, 3, 1, 0, &Selection, 0, 0, 0, UINTN{Text::kNoDiskOption},
                               UINTN{Text::kCheckBootDrive}, UINTN{Text::kEmpty}, UINTN{Text::kRestart});
      break;
    case 1:
      Status = MessageBoxByIds(Text::kTavrin, 3, 1, 0, &Selection, 0, 0, 0, UINTN{Text::kNoDiskOption},
                               UINTN{Text::kSearchLegacy}, UINTN{Text::kEmpty}, UINTN{Text::kContinue});
      break;
    default:
      Status = MessageBoxByIds(Text::kTavrin, 3, 1, 0, &Selection, 0, 0, 0, UINTN{Text::kNoDiskOption},
                               UINTN{Text::kEmpty}, UINTN{Text::kEmpty}, UINTN{Text::kEmpty});
      break;
    }
  }
  if ((Kind == 0) && !EFI_ERROR(Status) && (Selection == 0)) {
    ResetPlatform(EfiResetWarm);
  }
  return Status;
}

/// Adds "Error 0x%08x" of the previous run's status to the detail line.
EFI_STATUS SetErrorDetailString(UINT32 PreviousStatus)
{
  constexpr UINTN kErrorTextSize = sizeof(u"Error 0x00000000");
  CHAR16 Detail[kErrorTextSize / sizeof(CHAR16)];
  UnicodeSPrint(Detail, sizeof(Detail), u"Error 0x%08x"_c16, PreviousStatus);

  Zr::PoolPtr<CHAR16> Current(GetHiiStringWithFallback(gStrings, Text::kFailureDetail));
  CONST CHAR16 *Base = Current ? Current.Get() : u""_c16;
  UINTN Size = StrSize(Base) + StrSize(Detail);
  Zr::PoolPtr<CHAR16> Joined = Zr::AllocateZeroed<CHAR16>(Size / sizeof(CHAR16));
  if (!Joined) {
    return EFI_OUT_OF_RESOURCES;
  }
  StrCpyS(Joined.Get(), Size / sizeof(CHAR16), Base);
  StrCatS(Joined.Get(), Size / sizeof(CHAR16), Detail);
  return (HiiSetString(gStrings, Text::kFailureDetail, Joined.Get(), nullptr) == 0) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS ShowManagedRecoveryFailure(UINT64 *Selection)
{
  Zr::ConsoleDialogScope Console;
  UINT8 Timer = 1;
  for (;;) {
    *Selection = 0;
    EFI_STATUS Status = MessageBoxByIds(
      Text::kFailedTitle, 7, 2, 0, Selection, Timer, Timer ? 30 : 0, 0, UINTN{Text::kManagedFailed},
      UINTN{Text::kBlankLine}, UINTN{Text::kUnknownError}, UINTN{Text::kFailureDetail}, UINTN{Text::kBlankLine},
      UINTN{Text::kAutoRetry}, UINTN{Text::kBlankLine}, UINTN{Text::kAttemptAgain}, UINTN{Text::kCancelRecovery});
    if (Status == EFI_TIMEOUT) {
      *Selection = 0;
      return EFI_SUCCESS;
    }
    if (Status != EFI_ABORTED) {
      return Status;
    }
    Timer = 0;
  }
}

VOID EFIAPI OnReadyToBootOsRequest(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  gOsRequestEvent = nullptr;
  if (ReadOsRecoveryNeeded()) {
    UINT32 Previous = 0;
    if (EFI_ERROR(ReadExactVariable(Wide(ZR_OS_RECOVERY_STATUS_NAME), &gZrOsRecoveryVariableGuid, &Previous,
                                    sizeof(Previous))) ||
        (Previous == 0)) {
      StartRecovery(ZR_RECOVERY_TRIGGER_OS_REQUEST, ModuleRequestRecord());
      return;
    }
    if (EFI_ERROR(SetErrorDetailString(Previous))) {
      return;
    }
    UINT64 Selection = 0;
    if (EFI_ERROR(ShowManagedRecoveryFailure(&Selection))) {
      return;
    }
    if (Selection == 0) {
      StartRecovery(ZR_RECOVERY_TRIGGER_OS_REQUEST, ModuleRequestRecord());
    } else if (Selection == 1) {
      CancelRecovery(ZR_RECOVERY_TRIGGER_OS_REQUEST);
    }
    return;
  }
  UINTN Size = 0;
  EFI_STATUS Status =
    gRT->GetVariable(Wide(ZR_OS_RECOVERY_UPDATE_EMR_NAME), &gZrOsRecoveryVariableGuid, nullptr, &Size, nullptr);
  if ((Status == EFI_BUFFER_TOO_SMALL) || (Status == EFI_SUCCESS)) {
    StartRecovery(ZR_RECOVERY_TRIGGER_OS_REQUEST, ModuleRequestRecord());
  }
}

VOID EFIAPI OnReadyToBootPendingTrigger(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  gPendingTriggerEvent = nullptr;
  StartRecovery(gPendingTrigger, ModuleRequestRecord());
}

VOID EFIAPI OnBootFailure(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  // The next boot must take the full path, where the recovery can be offered.
  ExtCmosWrite(ZR_EXT_CMOS_FAST_BOOT, ExtCmosRead(ZR_EXT_CMOS_FAST_BOOT) & ~ZR_EXT_CMOS_FAST_BOOT_FLAG);
  ResetPlatform(EfiResetCold);
}

VOID EFIAPI OnEndOfDxeFetchRequest(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  FetchRecoveryRequest();
}

VOID EFIAPI OnEndOfDxeSamplePendingWork(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  if (!IsProtocolInstalled(&gZrPendingWorkMarkerGuid)) {
    SetNoPendingWorkAtEndOfDxe();
  }
}

VOID RunRecoveryPendingHooks()
{
  auto *Settings = Locate<ZR_RECOVERY_SETTINGS_PROTOCOL>(&gZrRecoverySettingsProtocolGuid);
  if (Settings == nullptr) {
    return;
  }
  Zr::PoolPtr<UINT8> Policy;
  if (EFI_ERROR(AllocateRuntimeZeroPoolInto(Policy.VoidSlot(), sizeof(ZR_RECOVERY_POLICY_RECORD))) ||
      EFI_ERROR(Settings->GetRecoveryPolicy(Policy.Get(), sizeof(ZR_RECOVERY_POLICY_RECORD))) ||
      ((Policy[0] & ZR_RECOVERY_POLICY_RUN_PENDING_HOOKS) == 0)) {
    return;
  }
  if (auto *Hook = Locate<ZR_RECOVERY_PENDING_HOOK_PROTOCOL>(&gZrRecoveryPendingHookProtocolGuid)) {
    Hook->OnRecoveryPending();
  }
  if (auto *Hook = Locate<ZR_RECOVERY_PENDING_HOOK2_PROTOCOL>(&gZrRecoveryPendingHook2ProtocolGuid)) {
    Hook->OnRecoveryPending();
  }
}

VOID EFIAPI OnRecoverySettingsInstalled(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  RunRecoveryPendingHooks();
}

EFI_STATUS RegisterHiddenLabels()
{
  auto *Labels = Locate<ZR_HIDDEN_VOLUME_LABEL_PROTOCOL>(&gZrHiddenVolumeLabelProtocolGuid);
  if (Labels == nullptr) {
    return EFI_NOT_FOUND;
  }
  Labels->RegisterHiddenLabel(MutableText(u"ZR_EMR"_c16), StrLen(u"ZR_EMR"_c16) + 1);
  return Labels->RegisterHiddenLabel(MutableText(u"QK_EMR"_c16), StrLen(u"QK_EMR"_c16) + 1);
}

VOID EFIAPI OnHiddenLabelServiceInstalled(EFI_EVENT Event, VOID *)
{
  if (RegisterHiddenLabels() != EFI_NOT_FOUND) {
    gBS->CloseEvent(Event);
  }
}

EFI_STATUS CreateEndOfDxeEvent(EFI_EVENT_NOTIFY Function)
{
  EFI_EVENT Event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Function, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
}

/// The steps that need ZrNvr: the network marker, the PCD, the boot-failure
/// trigger and the OS-request handler.
VOID SetUpFeatureTriggers()
{
  ZR_NVR Flags = {};
  if (EFI_ERROR(ReadFeatureFlags(&Flags))) {
    return;
  }
  EFI_STATUS Status = EFI_SUCCESS;
  if (Flags.NetworkRecoveryAllowed != 0) {
    Status = InstallMarker(&gZrNetworkRecoveryAllowedMarkerGuid);
  }
  PcdSetBoolS(PcdOsRecoveryEnabled, Flags.RecoveryEnabled != 0);

  ZR_BOOT_ORDER_RECORD Order = {};
  if ((Flags.RecoverAfterBootFailure != 0) && IsFastBootActive() &&
      !EFI_ERROR(
        ReadExactVariable(Wide(ZR_UEFI_BOOT_ORDER_VARIABLE_NAME), &gZrSetupVariableGuid, &Order, sizeof(Order))) &&
      (Order.ListEnabled != 0)) {
    EFI_EVENT Event = nullptr;
    Status =
      gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnBootFailure, nullptr, &gZrBootFailureEventGuid, &Event);
  }
  if (!EFI_ERROR(Status)) {
    EfiCreateEventReadyToBootEx(TPL_CALLBACK, OnReadyToBootOsRequest, nullptr, &gOsRequestEvent);
  }
}

}  // namespace

EFI_STATUS ReadFeatureFlags(ZR_NVR *Flags)
{
  return ReadExactVariable(Wide(kFeatureFlagsName), &gZrSetupVariableGuid, Flags, sizeof(*Flags));
}

BOOLEAN ReadOsRecoveryNeeded()
{
  UINTN Size = 0;
  EFI_STATUS Status =
    gRT->GetVariable(Wide(ZR_OS_RECOVERY_NEEDED_NAME), &gZrOsRecoveryVariableGuid, nullptr, &Size, nullptr);
  if ((Status != EFI_BUFFER_TOO_SMALL) || (Size == 0)) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Data = Zr::AllocateZeroed<UINT8>(Size);
  if (!Data || EFI_ERROR(gRT->GetVariable(Wide(ZR_OS_RECOVERY_NEEDED_NAME), &gZrOsRecoveryVariableGuid, nullptr, &Size,
                                          Data.Get()))) {
    return FALSE;
  }
  return Data[0] != 0;
}

BOOLEAN ReadOsRecoveryPendingTrigger(UINT8 *Type)
{
  UINT8 Value = 0;
  if (EFI_ERROR(ReadExactVariable(Wide(ZR_OS_RECOVERY_PENDING_TRIGGER_NAME), &gZrOsRecoveryVariableGuid, &Value,
                                  sizeof(Value))) ||
      (Value < ZR_RECOVERY_TRIGGER_USER) || (Value > ZR_RECOVERY_TRIGGER_RUNTIME_GUARD)) {
    return FALSE;
  }
  *Type = Value;
  return TRUE;
}

BOOLEAN IsFactoryMode()
{
  ZR_FACTORY_CONFIG_FLAGS Flags = {};
  return !EFI_ERROR(ReadExactVariable(Wide(kFactoryConfigFlagsName), &gZrFactoryConfigGuid, &Flags, sizeof(Flags))) &&
         (Flags.FactoryMode != 0);
}

EFI_STATUS CancelRecovery(UINT32 Type)
{
  auto *Action = Locate<ZR_PLATFORM_ACTION_PROTOCOL>(&gZrPlatformActionProtocolGuid);
  if (Action == nullptr) {
    return EFI_NOT_FOUND;
  }
  EFI_STATUS Status = Action->RunRecoveryCancelAction();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = SendRecoverySmmRequest(ZR_RECOVERY_SMM_CANCELLED, ModuleRequestRecord(), static_cast<UINT8>(Type));
  if (!EFI_ERROR(Status)) {
    ResetPlatform(EfiResetWarm);
  }
  return Status;
}

VOID CloseReadyToBootEvents()
{
  EFI_EVENT *Events[] = {&gOsRequestEvent, &gPendingTriggerEvent};
  for (EFI_EVENT *Event : Events) {
    if (*Event != nullptr) {
      gBS->CloseEvent(*Event);
      *Event = nullptr;
    }
  }
}

VOID ResetPlatform(EFI_RESET_TYPE Kind)
{
  gRT->ResetSystem(Kind, EFI_SUCCESS, 0, nullptr);
}

}  // namespace Recovery

using namespace Recovery;

extern "C" EFI_STATUS EFIAPI ReimageAgentEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  if (!IsFactoryMode()) {
    gStrings = HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, ReimageAgentStrings, nullptr);

    EFI_STATUS Status = EFI_SUCCESS;
    if (IsProtocolInstalled(&gZrRecoverySmmReadyMarkerGuid)) {
      FetchRecoveryRequest();
    } else {
      Status = CreateEndOfDxeEvent(OnEndOfDxeFetchRequest);
    }
    if (!EFI_ERROR(Status)) {
      EFI_HANDLE Handle = ImageHandle;
      Status = gBS->InstallProtocolInterface(&Handle, &gZrRecoveryServiceProtocolGuid, EFI_NATIVE_INTERFACE, &gService);
    }
    if (!EFI_ERROR(Status)) {
      SetUpFeatureTriggers();
    }

    UINT8 Pending = 0;
    BOOLEAN HasPending = ReadOsRecoveryPendingTrigger(&Pending);
    if (HasPending) {
      gPendingTrigger = Pending;
      if (!EFI_ERROR(
            EfiCreateEventReadyToBootEx(TPL_CALLBACK, OnReadyToBootPendingTrigger, nullptr, &gPendingTriggerEvent)) &&
          IsFastBootActive()) {
        InstallMarker(&gZrPendingWorkMarkerGuid);
      }
    }
    BOOLEAN OsNeeded = ReadOsRecoveryNeeded();
    if (OsNeeded && IsFastBootActive()) {
      InstallMarker(&gZrPendingWorkMarkerGuid);
    }
    if (OsNeeded || HasPending) {
      if (IsProtocolInstalled(&gZrRecoverySettingsProtocolGuid)) {
        RunRecoveryPendingHooks();
      } else {
        RegisterProtocolNotifyHandler(&gZrRecoverySettingsProtocolGuid, TPL_NOTIFY, OnRecoverySettingsInstalled,
                                      nullptr, &gSettingsRegistration);
      }
    }
  }

  if (InManufacturingMode()) {
    RegisterProtocolNotifyHandler(&gZrBootOrderReadySignalGuid, TPL_NOTIFY, OnBootOrderReady, nullptr,
                                  &gBootOrderRegistration);
  }
  CreateEndOfDxeEvent(OnEndOfDxeSamplePendingWork);
  if (RegisterHiddenLabels() == EFI_NOT_FOUND) {
    RegisterProtocolNotifyHandler(&gZrHiddenVolumeLabelProtocolGuid, TPL_CALLBACK, OnHiddenLabelServiceInstalled,
                                  nullptr, &gLabelRegistration);
  }
  return EFI_SUCCESS;
}
