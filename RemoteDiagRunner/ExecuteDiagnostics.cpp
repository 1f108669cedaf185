/** @file
  The transport of a diagnostics run: the URLs from the settings, the
  archive download, the RAM disk, the verified start and the log upload.
**/

#include "DiagText.h"
#include "RemoteDiagRunner.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/DiagnosticsLauncher.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/NetworkClient.h>
}

namespace Diag {
namespace {

constexpr EFI_STATUS kClientBadUrl = static_cast<EFI_STATUS>(0xC00000000001006FULL);
constexpr EFI_STATUS kClientMailRefused = static_cast<EFI_STATUS>(0xC00000000001006DULL);

constinit ZR_DIAG_PROGRESS gTransferProgress = nullptr;

template <typename T>
T *Locate(const EFI_GUID *Guid)
{
  T *Interface = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(const_cast<EFI_GUID *>(Guid), nullptr, reinterpret_cast<VOID **>(&Interface));
  return EFI_ERROR(Status) ? nullptr : Interface;
}

/// A wide text as ASCII; NULL when a character is not ASCII.
CHAR8 *NarrowUrl(const CHAR16 *Text)
{
  UINTN Length = StrLen(Text);
  Zr::PoolPtr<CHAR8> Out = Zr::AllocateZeroed<CHAR8>(Length + 1);
  if (!Out) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Text[Index] > 0x7F) {
      ZeroMem(Out.Get(), Length);
      return nullptr;
    }
    Out[Index] = static_cast<CHAR8>(Text[Index]);
  }
  return Out.Release();
}

CHAR16 *CopyText(const CHAR16 *Text)
{
  return static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Text), Text));
}

/// The RAM-disk file-system driver of this image's firmware volume.
EFI_STATUS LoadRamDiskFsDriver(UINT32 LoadOptionsSize, EFI_HANDLE *Handle)
{
  EFI_STATUS Status = LoadImageFromOwnVolume(&gZrRamDiskFsDriverFileGuid, Handle);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<CHAR16> Options;
  if (LoadOptionsSize != 0) {
    EFI_LOADED_IMAGE_PROTOCOL *Driver = nullptr;
    Status = gBS->HandleProtocol(*Handle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Driver));
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Options.Reset(static_cast<CHAR16 *>(AllocateCopyPool(LoadOptionsSize, u" 100"_c16)));
    if (!Options) {
      return EFI_OUT_OF_RESOURCES;
    }
    Driver->LoadOptions = Options.Get();
    Driver->LoadOptionsSize = LoadOptionsSize;
  }
  return gBS->StartImage(*Handle, nullptr, nullptr);
}

/// The RAM-disk driver image, unloaded when the run is over.
class DriverImage {
public:
  DriverImage() = default;
  DriverImage(const DriverImage &) = delete;
  DriverImage &operator=(const DriverImage &) = delete;
  ~DriverImage()
  {
    if (mHandle != nullptr) {
      gBS->UnloadImage(mHandle);
    }
  }
  EFI_HANDLE *Slot() { return &mHandle; }
  EFI_HANDLE Get() const { return mHandle; }

private:
  EFI_HANDLE mHandle = nullptr;
};

EFI_STATUS SetNetworkClientDefaults(ZR_NETWORK_CLIENT_PROTOCOL *Client)
{
  struct Default {
    UINTN Option;
    UINT16 Value;
  };
  constexpr Default kDefaults[] = {{ZR_NET_OPTION_CONNECT_TRIES, 1}, {ZR_NET_OPTION_TIMEOUT, 30}};
  for (const Default &Entry : kDefaults) {
    UINT16 Current = 0;
    EFI_STATUS Status = Client->GetClientOption(Client, Entry.Option, &Current);
    if (Status == EFI_NOT_FOUND) {
      UINT16 Value = Entry.Value;
      Client->SetClientOption(Client, Entry.Option, &Value);
    } else if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  UINT64 Retries = 40;
  return Client->SetClientOption(Client, ZR_NET_OPTION_RETRIES, &Retries);
}

}  // namespace

VOID SetTransferProgress(ZR_DIAG_PROGRESS Progress)
{
  gTransferProgress = Progress;
}

EFI_STATUS EFIAPI ForwardTransferProgress(UINT64 Total, UINT64 Done)
{
  return (gTransferProgress != nullptr) ? gTransferProgress(Total, Done, nullptr, nullptr) : EFI_SUCCESS;
}

EFI_STATUS BuildUploadUrl(ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings, CHAR8 **Url)
{
  *Url = nullptr;
  Zr::PoolPtr<CHAR16> Target(
    FieldCopy(FieldAt(Settings, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUrl)), kUrlChars));
  if (!Target) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (Target[0] == 0) {
    return gAutomaticMode ? ZR_DIAG_STATUS_BAD_UPLOAD_URL : EFI_SUCCESS;
  }
  Zr::PoolPtr<CHAR8> Plain(NarrowUrl(Target.Get()));
  if (!Plain) {
    return ZR_DIAG_STATUS_BAD_UPLOAD_URL;
  }
  if (IsMailUrl(Plain.Get())) {
    return kClientMailRefused;
  }

  // Working copies of the credentials are wiped when they go.
  SecretText<CHAR16> User;
  SecretText<CHAR16> Password;
  SecretText<CHAR16> Stored(
    FieldCopy(FieldAt(Settings, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUser)), kUrlChars));
  SecretText<CHAR16> StoredPassword(
    FieldCopy(FieldAt(Settings, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadPassword)), kUrlChars));
  if (!Stored || !StoredPassword) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (Stored.Get()[0] != 0) {
    User.Reset(PercentEncodeWide(Stored.Get()));
    if (StoredPassword.Get()[0] != 0) {
      Password.Reset(PercentEncodeWide(StoredPassword.Get()));
    }
  } else if (IsFtpUrl(Plain.Get())) {
    // The anonymous login is a build setting.
    User.Reset(CopyText(reinterpret_cast<const CHAR16 *>(PcdGetPtr(PcdDiagAnonymousFtpUser))));
    Password.Reset(CopyText(reinterpret_cast<const CHAR16 *>(PcdGetPtr(PcdDiagAnonymousFtpPassword))));
  }
  if ((Stored.Get()[0] != 0 || IsFtpUrl(Plain.Get())) && !User) {
    return EFI_OUT_OF_RESOURCES;
  }

  SecretText<CHAR16> WithLogin;
  if (User) {
    WithLogin.Reset(InsertUrlCredentials(Target.Get(), User.Get(), Password.Get()));
  } else {
    WithLogin.Reset(static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Target.Get()), Target.Get())));
  }
  if (!WithLogin) {
    return ZR_DIAG_STATUS_BAD_UPLOAD_URL;
  }
  *Url = NarrowUrl(WithLogin.Get());
  return (*Url == nullptr) ? ZR_DIAG_STATUS_BAD_UPLOAD_URL : EFI_SUCCESS;
}

EFI_STATUS GetDownloadUrl(ZR_REMOTE_DIAGNOSTICS_SETTINGS *Settings, CHAR8 **Url, UINTN *Size)
{
  *Url = nullptr;
  if (Settings->CustomDownload != 0) {
    Zr::PoolPtr<CHAR16> Custom(
      FieldCopy(FieldAt(Settings, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, DownloadUrl)), kUrlChars));
    if (!Custom) {
      return EFI_OUT_OF_RESOURCES;
    }
    if (Custom[0] == 0) {
      return ZR_DIAG_STATUS_BAD_DOWNLOAD_URL;
    }
    *Url = NarrowUrl(Custom.Get());
    if (*Url == nullptr) {
      return ZR_DIAG_STATUS_BAD_DOWNLOAD_URL;
    }
  } else {
    const CHAR8 *Default = reinterpret_cast<const CHAR8 *>(PcdGetPtr(PcdDiagDefaultDownloadUrl));
    *Url = static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(Default), Default));
    if (*Url == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
  }
  if (Size != nullptr) {
    *Size = AsciiStrSize(*Url);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExecuteDiagnostics(ZR_REMOTE_DIAGNOSTICS_PROTOCOL *This, BOOLEAN UploadLogs,
                                     ZR_DIAG_PROGRESS UploadProgress, ZR_DIAG_PROGRESS ExtractProgress,
                                     ZR_DIAG_PROGRESS DownloadProgress)
{
  SettingsCopy Settings;
  EFI_STATUS Status = ReadSettings(Settings);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  SecretText<CHAR8> UploadUrl;
  {
    CHAR8 *Built = nullptr;
    Status = BuildUploadUrl(Settings.Get(), &Built);
    UploadUrl.Reset(Built);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<CHAR8> DownloadUrl;
  UINTN UrlSize = 0;
  Status = GetDownloadUrl(Settings.Get(), DownloadUrl.Slot(), &UrlSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  auto *Client = Locate<ZR_NETWORK_CLIENT_PROTOCOL>(&gZrNetworkClientProtocolGuid);
  if (Client == nullptr) {
    return EFI_NOT_FOUND;
  }
  Status = SetNetworkClientDefaults(Client);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  UINT64 MaxSize = 0x4000000;
  Client->SetClientOption(Client, ZR_NET_OPTION_EXPECTED_SIZE, &MaxSize);
  Zr::PoolPtr<UINT8> Archive;
  UINTN ArchiveSize = 0;
  SetTransferProgress(DownloadProgress);
  Status = Client->DownloadFile(Client, DownloadUrl.Get(), Archive.VoidSlot(), &ArchiveSize, ForwardTransferProgress);
  SetTransferProgress(nullptr);
  if (Status == kClientBadUrl) {
    return ZR_DIAG_STATUS_BAD_DOWNLOAD_URL;
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<CHAR16> AppName(AppNameFromUrl(DownloadUrl.Get()));
  if (!AppName) {
    return EFI_OUT_OF_RESOURCES;
  }

  DriverImage RamDisk;
  Status = LoadRamDiskFsDriver(sizeof(u" 100"), RamDisk.Slot());
  if (!EFI_ERROR(Status)) {
    gBS->ConnectController(RamDisk.Get(), nullptr, nullptr, FALSE);
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = nullptr;
  if (!EFI_ERROR(Status)) {
    Status = gBS->HandleProtocol(RamDisk.Get(), &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&Fs));
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = UnpackTarToVolume(Fs, Archive.Get(), ArchiveSize, ExtractProgress);
  Archive.Reset();
  if (EFI_ERROR(Status)) {
    return Status;
  }

  auto *Launcher = Locate<ZR_DIAGNOSTICS_LAUNCHER_PROTOCOL>(&gZrDiagnosticsLauncherProtocolGuid);
  if (Launcher == nullptr) {
    return EFI_NOT_FOUND;
  }
  CHAR16 Factory[sizeof(u" /factory") / sizeof(CHAR16)];
  CopyMem(Factory, u" /factory"_c16, sizeof(Factory));
  Status = gAutomaticMode ? Launcher->LaunchVerifiedApp(RamDisk.Get(), AppName.Get(), Factory, sizeof(Factory))
                          : Launcher->LaunchVerifiedApp(RamDisk.Get(), AppName.Get(), nullptr, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  if (UploadLogs && (gAutomaticMode || UploadUrl)) {
    PcdSetBoolS(PcdDiagLogUploadActive, TRUE);
    Status = UploadLogFiles(Fs, UploadUrl.Get(), UploadProgress);
    PcdSetBoolS(PcdDiagLogUploadActive, FALSE);
    if (Status == kClientBadUrl) {
      Status = ZR_DIAG_STATUS_BAD_UPLOAD_URL;
    }
  }
  return Status;
}

}  // namespace Diag
