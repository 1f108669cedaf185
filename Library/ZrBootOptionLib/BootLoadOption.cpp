/** @file
  Booting one load option under the maker's policy.
**/

#include <Zr/DevicePathNodes.h>
#include "Variables.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Guid/GlobalVariable.h>
#include <Guid/StatusCodeDataTypeVariable.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/BootLogo.h>
#include <Protocol/FirmwareVolume2.h>
#include <Protocol/NetworkStack.h>
}

namespace {

using Zr::ByteView;

// Status codes of a boot attempt.
constexpr EFI_STATUS_CODE_TYPE kProgress = EFI_PROGRESS_CODE;
constexpr EFI_STATUS_CODE_TYPE kMinorError = EFI_ERROR_CODE | EFI_ERROR_MINOR;
constexpr EFI_STATUS_CODE_VALUE kReadyToBoot = 0x03051001;
constexpr EFI_STATUS_CODE_VALUE kOsLoaderLoad = 0x03058000;
constexpr EFI_STATUS_CODE_VALUE kOsLoaderStart = 0x03058001;
constexpr EFI_STATUS_CODE_VALUE kBootOptionLoadError = 0x03051002;
constexpr EFI_STATUS_CODE_VALUE kBootOptionFailed = 0x03051003;
constexpr EFI_STATUS_CODE_VALUE kSetVariableError = 0x03058002;

constexpr UINTN kWatchdogSeconds = UINTN{5} * 60;
constexpr UINTN kFactoryInteractiveByte = 19;

constinit ZR_LEGACY_BOOT_HANDLER gLegacyBootHandler = nullptr;
constinit ZR_INTERACTIVE_MODE_PROTOCOL *gInteractiveMode = nullptr;

VOID Report(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value)
{
  ReportStatusCodeEx(Type, Value, 0, &gEfiCallerIdGuid, nullptr, nullptr, 0);
}

VOID ClearConsole()
{
  if ((gST->ConOut != nullptr)) {
    gST->ConOut->ClearScreen(gST->ConOut);
  }
}

VOID EFIAPI NoNotify(EFI_EVENT, VOID *) {}

VOID SignalReadyToBoot()
{
  if (gST->Hdr.Revision < EFI_2_00_SYSTEM_TABLE_REVISION) {
    return;
  }
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(
        gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NoNotify, nullptr, &gEfiEventReadyToBootGuid, &Event))) {
    gBS->SignalEvent(Event);
    gBS->CloseEvent(Event);
  }
}

BOOLEAN FirmwareVolumeOnPath(CONST EFI_DEVICE_PATH_PROTOCOL *Path)
{
  EFI_DEVICE_PATH_PROTOCOL *Remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path);
  EFI_HANDLE Handle = nullptr;
  return !EFI_ERROR(gBS->LocateDevicePath(&gEfiFirmwareVolume2ProtocolGuid, &Remaining, &Handle));
}

UINT8 FactoryInteractiveFlag()
{
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Flags = Zr::ReadVariable(u"FactoryConfigFlags"_c16, &gZrFactoryConfigGuid, &Size);
  return (Size > kFactoryInteractiveByte) ? Flags[kFactoryInteractiveByte] : 0;
}

/// BootCurrent for the length of one boot attempt: whatever way the attempt
/// ends, the variable goes with it.
class BootCurrentScope {
public:
  explicit BootCurrentScope(UINT16 Number)
  {
    SetVariableAndReport(u"BootCurrent"_c16, &gEfiGlobalVariableGuid, Zr::kBsRt, sizeof(Number), &Number);
  }
  ~BootCurrentScope() { Zr::DeleteVariable(u"BootCurrent"_c16, &gEfiGlobalVariableGuid); }
  BootCurrentScope(const BootCurrentScope &) = delete;
  BootCurrentScope &operator=(const BootCurrentScope &) = delete;
};

/// Interactive mode 2 while a disk with an encrypted volume boots; the saved
/// mode comes back on every way out.
class InteractiveModeScope {
public:
  InteractiveModeScope() = default;
  ~InteractiveModeScope() { Restore(); }
  InteractiveModeScope(const InteractiveModeScope &) = delete;
  InteractiveModeScope &operator=(const InteractiveModeScope &) = delete;

  VOID Switch()
  {
    ZR_INTERACTIVE_MODE_PROTOCOL *Mode = nullptr;
    if (EFI_ERROR(GetInteractiveModeProtocol(&Mode))) {
      return;
    }
    mSaved = 0;
    Mode->GetInteractiveMode(&mSaved);
    UINT32 Encrypted = ZR_INTERACTIVE_MODE_ENCRYPTED_BOOT;
    Mode->SetInteractiveMode(&Encrypted);
    mMode = Mode;
  }
  VOID Restore()
  {
    if (mMode != nullptr) {
      mMode->SetInteractiveMode(&mSaved);
      mMode = nullptr;
    }
  }

private:
  ZR_INTERACTIVE_MODE_PROTOCOL *mMode = nullptr;
  UINT32 mSaved = 0;
};

VOID PrepareEncryptedDiskBoot(InteractiveModeScope *Mode)
{
  if ((FactoryInteractiveFlag() != 0) && PcdGetBool(PcdInteractiveModeSwitch)) {
    Mode->Switch();
  }
  if (IsFastBootActive() && !PcdGetBool(PcdUsbHostControllersConnected) && !EFI_ERROR(ConnectUsbHostControllers())) {
    PcdSetBoolS(PcdUsbHostControllersConnected, TRUE);
  }
}

/// Loads the option's image; the handle is valid only on success.
EFI_STATUS LoadOptionImage(ZR_LOAD_OPTION_RECORD *Option, EFI_HANDLE *Image)
{
  ByteView Path = Zr::PathBytes(Option->FilePath);
  EFI_DEVICE_PATH_PROTOCOL *FullPath =
    static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocateCopyPool(Path.Size(), Path.Data()));
  UINTN FileSize = 0;
  Zr::PoolPtr<UINT8> Buffer(
    static_cast<UINT8 *>((FullPath == nullptr) ? nullptr : GetLoadOptionBuffer(&FullPath, &FileSize)));
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> FullPathOwner(FullPath);
  if (!Buffer) {
    Report(kMinorError, kBootOptionLoadError);
    return EFI_NOT_FOUND;
  }
  Report(kProgress, kOsLoaderLoad);
  EFI_STATUS Status = gBS->LoadImage(TRUE, gImageHandle, FullPath, Buffer.Get(), FileSize, Image);
  if (EFI_ERROR(Status)) {
    if (Status == EFI_SECURITY_VIOLATION) {
      // The core keeps a refused image loaded for the caller to unload.
      if (*Image != nullptr) {
        gBS->UnloadImage(*Image);
        *Image = nullptr;
      }
      BootImageNotAuthenticatedPrompt();
    }
    Report(kMinorError, kBootOptionLoadError);
  }
  return Status;
}

VOID StartOptionImage(ZR_LOAD_OPTION_RECORD *Option, EFI_HANDLE Image, InteractiveModeScope *Mode)
{
  EFI_LOADED_IMAGE_PROTOCOL *Loaded = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(Image, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Loaded)))) {
    Loaded->LoadOptionsSize = Option->OptionalDataSize;
    Loaded->LoadOptions = Option->OptionalData;
    ReplaceLaunchOptions(Loaded);
    Loaded->ParentHandle = nullptr;
  }
  gBS->SetWatchdogTimer(kWatchdogSeconds, 0, 0, nullptr);
  Report(kProgress, kOsLoaderStart);
  DEBUG((DEBUG_INFO, "ZrBootOptionLib: starting \"%s\"\n", Option->Description));
  EFI_STATUS Status = gBS->StartImage(Image, &Option->ExitDataSize, &Option->ExitData);
  Mode->Restore();
  Option->Status = Status;
  if (EFI_ERROR(Status)) {
    Report(kMinorError, kBootOptionFailed);
  }
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);
  EFI_BOOT_LOGO_PROTOCOL *BootLogo = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiBootLogoProtocolGuid, nullptr, reinterpret_cast<VOID **>(&BootLogo)))) {
    BootLogo->SetBootLogo(BootLogo, nullptr, 0, 0, 0, 0);
  }
}

/// The Boot#### number under which the option boots, writing it first when
/// it is new. The record keeps its own number.
EFI_STATUS AssignOptionNumber(const ZR_LOAD_OPTION_RECORD &Option, UINT16 *Number)
{
  UINT64 Existing = FindExistingOptionNumber(&Option);
  if (Existing < ZR_LOAD_OPTION_NUMBER_UNASSIGNED) {
    *Number = static_cast<UINT16>(Existing);
    return EFI_SUCCESS;
  }
  ZR_LOAD_OPTION_RECORD Numbered = Option;
  EFI_STATUS Status = GetFreeOptionNumber(&Numbered);
  if (!EFI_ERROR(Status)) {
    Status = WriteLoadOptionVariable(&Numbered);
  }
  *Number = static_cast<UINT16>(Numbered.OptionNumber);
  return Status;
}

}  // namespace

extern "C" VOID EFIAPI RegisterLegacyBootHandler(ZR_LEGACY_BOOT_HANDLER Handler)
{
  gLegacyBootHandler = Handler;
}

extern "C" EFI_STATUS EFIAPI GetInteractiveModeProtocol(ZR_INTERACTIVE_MODE_PROTOCOL **Interface)
{
  if (Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (gInteractiveMode == nullptr) {
    EFI_STATUS Status =
      gBS->LocateProtocol(&gZrInteractiveModeProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gInteractiveMode));
    if (EFI_ERROR(Status)) {
      gInteractiveMode = nullptr;
      return Status;
    }
  }
  *Interface = gInteractiveMode;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI SetVariableAndReport(CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 Attributes,
                                                  UINTN Size, CONST VOID *Data)
{
  EFI_STATUS Status =
    gRT->SetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), Attributes, Size, const_cast<VOID *>(Data));
  if (!EFI_ERROR(Status)) {
    return Status;
  }
  // The record carries the name and data behind its fixed part.
  UINTN NameSize = StrSize(Name);
  UINTN RecordSize = sizeof(EDKII_SET_VARIABLE_STATUS) + NameSize + Size;
  Zr::PoolPtr<UINT8> Record = Zr::AllocateZeroed<UINT8>(RecordSize);
  if (Record) {
    auto *Fixed = reinterpret_cast<EDKII_SET_VARIABLE_STATUS *>(Record.Get());
    CopyMem(&Fixed->Guid, Guid, sizeof(EFI_GUID));
    Fixed->NameSize = NameSize;
    Fixed->DataSize = Size;
    Fixed->SetStatus = Status;
    Fixed->Attributes = Attributes;
    CopyMem(Record.Get() + sizeof(EDKII_SET_VARIABLE_STATUS), Name, NameSize);
    if ((Data != nullptr) && (Size != 0)) {
      CopyMem(Record.Get() + sizeof(EDKII_SET_VARIABLE_STATUS) + NameSize, Data, Size);
    }
    ReportStatusCodeEx(EFI_ERROR_CODE, kSetVariableError, 0, nullptr, &gEdkiiStatusCodeDataTypeVariableGuid,
                       Record.Get(), RecordSize);
  }
  return Status;
}

extern "C" VOID EFIAPI LaunchBootOption(ZR_LOAD_OPTION_RECORD *Option)
{
  if (IsIpBootOption(Option)) {
    ZR_NETWORK_STACK_PROTOCOL *Network = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gZrNetworkStackProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Network)))) {
      Network->StartNetworkStack();
    }
    ClearConsole();
  }
  BootLoadOption(Option);
  ClearConsole();
}

extern "C" VOID EFIAPI BootLoadOption(ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return;
  }
  if (Zr::PathBytes(Option->FilePath).Empty()) {
    Option->Status = EFI_INVALID_PARAMETER;
    return;
  }
  if (!IsBootAllowedByPolicy(Option)) {
    DEBUG((DEBUG_INFO, "ZrBootOptionLib: \"%s\" refused by the boot policy\n", Option->Description));
    Option->Status = EFI_UNSUPPORTED;
    return;
  }
  UINT16 Number = 0;
  EFI_STATUS Status = AssignOptionNumber(*Option, &Number);
  if (EFI_ERROR(Status)) {
    Option->Status = Status;
    return;
  }
  if (Option->IsBootNext) {
    Zr::DeleteVariable(u"BootNext"_c16, &gEfiGlobalVariableGuid);
  }
  BootCurrentScope Current(Number);

  if (!FirmwareVolumeOnPath(Option->FilePath)) {
    SignalReadyToBoot();
    Report(kProgress, kReadyToBoot);
  }

  BOOLEAN Bbs = IsBbsDevicePath(Option->FilePath);
  EFI_HANDLE Image = nullptr;
  if (!Bbs) {
    Status = LoadOptionImage(Option, &Image);
    if (EFI_ERROR(Status)) {
      Option->Status = Status;
      return;
    }
    if (((Option->Attributes & LOAD_OPTION_CATEGORY) == LOAD_OPTION_CATEGORY_BOOT) &&
        PcdGetBool(PcdMemoryTypeCheckEnable)) {
      UpdateMemoryTypeInformation();
    }
  }

  InteractiveModeScope Mode;
  if (IsBitLockerBootOption(Option)) {
    PrepareEncryptedDiskBoot(&Mode);
  }

  if (!Bbs) {
    StartOptionImage(Option, Image, &Mode);
    return;
  }
  if (gLegacyBootHandler == nullptr) {
    Option->Status = EFI_UNSUPPORTED;
    return;
  }
  gLegacyBootHandler(Option);
}
