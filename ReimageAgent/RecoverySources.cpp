/** @file
  Where the recovery-agent files come from: the embedded recovery device,
  the local recovery volume "QK_EMR" and the network directory of the
  settings; the retries of network downloads, and the signed manifest pairs
  of every allowed source.
**/

#include <Zr/Pool.h>
#include <Zr/Scopes.h>

#include "RecoveryPaths.h"
#include "ReimageAgent.h"
#include "ReimageAgentStrings.h"
#include "SecretText.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiLib.h>
#include <Library/EmbeddedRecoveryDeviceLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Library/ZrNetworkSetupLib.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/NetworkClient.h>
#include <Protocol/NetworkStack.h>
#include <Protocol/WirelessConnect.h>
}

namespace Recovery {
namespace {

/// Defaults when the policy cannot be read.
constexpr UINT32 kDefaultIntervalMinutes = 5;
constexpr UINT32 kDefaultAttempts = 3;
constexpr UINT32 kIntervalUnitMinutes = 5;

constinit CHAR16 *gBaseUrl = nullptr;
constinit UINT64 gDownloadFailures = 0;
constinit BOOLEAN gStackStarted = FALSE;

/// The first volume labelled "QK_EMR" that is not excluded.
EFI_STATUS FindLocalRecoveryVolume(EFI_HANDLE *Volume)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return kStatusBadFileHash;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    VOID *Marker = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gZrExcludedVolumeMarkerGuid, &Marker))) {
      continue;
    }
    Zr::FileHandle Root(OpenRootDirectory(Handles[Index]));
    if (Root && IsLocalRecoveryVolume(Root.Get())) {
      *Volume = Handles[Index];
      return EFI_SUCCESS;
    }
  }
  return kStatusBadFileHash;
}

EFI_STATUS ReadFromVolume(EFI_HANDLE Volume, CONST CHAR16 *Name, VOID **Buffer, UINTN *Size)
{
  ReportTransferProgress(100, 5);
  // File systems take "\" only; manifest paths may use "/".
  Zr::PoolPtr<CHAR16> Path(static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Name), Name)));
  if (!Path) {
    return kStatusBadFileHash;
  }
  ConvertSeparators(Path.Get(), 1);
  UINTN Expected = *Size;
  UINTN Read = 0;
  EFI_STATUS Status = ReadFileFromVolume(Volume, Path.Get(), Buffer, &Read, Expected);
  if (EFI_ERROR(Status)) {
    return kStatusBadFileHash;
  }
  *Size = Read;
  ReportTransferProgress(100, 100);
  return EFI_SUCCESS;
}

EFI_STATUS DownloadFromNetwork(CONST CHAR16 *Url, VOID **Buffer, UINTN *Size)
{
  UINT64 Expected = *Size;
  EFI_STATUS Status = NetworkBringUp(TRUE);
  if (!EFI_ERROR(Status)) {
    auto *Client = Locate<ZR_NETWORK_CLIENT_PROTOCOL>(&gZrNetworkClientProtocolGuid);
    // The URL carries the credentials.
    SecretText Ascii;
    Status = (Client == nullptr) ? EFI_NOT_FOUND : NarrowText(Url, &Ascii);
    if (!EFI_ERROR(Status)) {
      UINT64 Saved = 0;
      EFI_STATUS Read = Client->GetClientOption(Client, ZR_NET_OPTION_EXPECTED_SIZE, &Saved);
      if (EFI_ERROR(Read)) {
        Saved = 0;
      }
      Client->SetClientOption(Client, ZR_NET_OPTION_EXPECTED_SIZE, &Expected);
      Status = Client->DownloadFile(Client, Ascii.Get(), Buffer, Size, ReportTransferProgress);
      Client->SetClientOption(Client, ZR_NET_OPTION_EXPECTED_SIZE, &Saved);
    }
  }
  NetworkBringUp(FALSE);
  return Status;
}

EFI_STATUS ReadFromNetwork(CONST CHAR16 *Name, VOID **Buffer, UINTN *Size)
{
  if (gBaseUrl == nullptr) {
    return EFI_NOT_READY;
  }
  UINTN Capacity = JoinedPathCapacity(gBaseUrl, Name);
  Zr::PoolPtr<CHAR16> Url = Zr::AllocateZeroed<CHAR16>(Capacity);
  if (!Url) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = JoinPathInto(gBaseUrl, Name, TRUE, Url.Get(), Capacity);
  if (!EFI_ERROR(Status)) {
    Status = DownloadFromNetwork(Url.Get(), Buffer, Size);
  }
  // The base carries the credentials.
  ZeroMem(Url.Get(), Capacity * sizeof(CHAR16));
  return Status;
}

/// Interval in minutes and attempts (0: no limit) of the recovery policy.
VOID ReadRetryPolicy(UINT32 *IntervalMinutes, UINT32 *Attempts)
{
  ZR_RECOVERY_POLICY_RECORD Policy = {};
  if (EFI_ERROR(GetRecoveryPolicy(&Policy))) {
    *IntervalMinutes = kDefaultIntervalMinutes;
    *Attempts = kDefaultAttempts;
    return;
  }
  *IntervalMinutes = ZR_RECOVERY_POLICY_RETRY_INTERVAL(Policy.Bits) * kIntervalUnitMinutes;
  *Attempts = ZR_RECOVERY_POLICY_ATTEMPTS(Policy.Bits);
}

/// Reads both files of a source's manifest pair and hands them on.
VOID CollectFrom(UINT32 Source, BOOLEAN *Accepted)
{
  Zr::PoolPtr<UINT8> Manifest;
  Zr::PoolPtr<UINT8> Signature;
  UINTN ManifestSize = 0;
  UINTN SignatureSize = 0;
  if (EFI_ERROR(ReadRecoveryFile(Source, Wide(kManifestName), Manifest.VoidSlot(), &ManifestSize)) ||
      EFI_ERROR(ReadRecoveryFile(Source, Wide(kSignatureName), Signature.VoidSlot(), &SignatureSize))) {
    return;
  }
  if (!EFI_ERROR(VerifyAndInsertManifest(Manifest.Get(), ManifestSize, Signature.Get(), SignatureSize, Source))) {
    // The list owns both buffers now.
    Manifest.Release();
    Signature.Release();
    *Accepted = TRUE;
  }
}

/// The network-stack image of this firmware volume, then the stack itself.
BOOLEAN StartNetworkSource()
{
  EFI_HANDLE Image = nullptr;
  EFI_STATUS Status = StartFfsImage(&gZrNetworkStackImageGuid, nullptr, 0, &Image);
  if (EFI_ERROR(Status) && (Status != EFI_ALREADY_STARTED)) {
    return FALSE;
  }
  if (auto *Stack = Locate<ZR_NETWORK_STACK_PROTOCOL>(&gZrNetworkStackProtocolGuid)) {
    Stack->StartNetworkStack();
  }
  return TRUE;
}

}  // namespace

VOID SetBaseUrl(CHAR16 *Url)
{
  if (gBaseUrl != nullptr) {
    ZeroMem(gBaseUrl, StrSize(gBaseUrl));
    FreePool(gBaseUrl);
  }
  gBaseUrl = Url;
}

EFI_STATUS ReadRecoveryFile(UINT32 Source, CONST CHAR16 *Name, VOID **Buffer, UINTN *Size)
{
  if ((Name == nullptr) || (Buffer == nullptr) || (*Buffer != nullptr) || (Size == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  switch (Source) {
  case kSourceNetwork: SetTransferSubject(Source, Name); return ReadFromNetwork(Name, Buffer, Size);
  case kSourceEmbedded: {
    SetTransferSubject(Source, Name);
    EFI_HANDLE Volume = nullptr;
    if (EFI_ERROR(FindEmbeddedDeviceFileSystem(&Volume))) {
      ReportTransferProgress(100, 5);
      return kStatusBadFileHash;
    }
    return ReadFromVolume(Volume, Name, Buffer, Size);
  }
  case kSourceLocalVolume: {
    SetTransferSubject(Source, Name);
    EFI_HANDLE Volume = nullptr;
    EFI_STATUS Status = FindLocalRecoveryVolume(&Volume);
    return EFI_ERROR(Status) ? Status : ReadFromVolume(Volume, Name, Buffer, Size);
  }
  default: return EFI_INVALID_PARAMETER;
  }
}

EFI_STATUS DownloadWithRetry(UINT32 Source, CONST CHAR16 *Name, VOID **Buffer, UINTN *Size)
{
  if ((Name == nullptr) || (Buffer == nullptr) || (*Buffer != nullptr) || (Size == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 IntervalMinutes = 0;
  UINT32 Attempts = 0;
  ReadRetryPolicy(&IntervalMinutes, &Attempts);
  UINTN Expected = *Size;
  for (;;) {
    *Size = Expected;
    EFI_STATUS Status = ReadRecoveryFile(Source, Name, Buffer, Size);
    if (!EFI_ERROR(Status)) {
      return EFI_SUCCESS;
    }
    gDownloadFailures++;
    if ((Attempts != 0) && (gDownloadFailures >= Attempts)) {
      return kStatusDownloadAttemptsUsed;
    }
    if (IntervalMinutes != 0) {
      UINT64 Selection = 0;
      Zr::ConsoleDialogScope Console;
      MessageBoxByIdsLongTimeout(Text::kMenuTitle, 1, 1, 0, &Selection, 1, static_cast<UINT16>(IntervalMinutes * 60), 0,
                                 UINTN{Text::kDownloadRetry}, UINTN{Text::kRetryNow});
    }
  }
}

EFI_STATUS CollectManifests(INT32 Source)
{
  BOOLEAN Accepted = FALSE;
  BOOLEAN Local = (Source == kRequestLocalOnly) || (Source == kRequestAllSources);
  if (Local && IsSourceAllowed(kSourceEmbedded)) {
    CollectFrom(kSourceEmbedded, &Accepted);
  }
  if (Local && IsEmbeddedDeviceEnabled()) {
    CollectFrom(kSourceLocalVolume, &Accepted);
  }
  if (((Source == kRequestNetworkOnly) || (Source == kRequestAllSources)) && IsSourceAllowed(kSourceNetwork) &&
      StartNetworkSource()) {
    CollectFrom(kSourceNetwork, &Accepted);
  }
  if (!Accepted) {
    RecordFailureStage(ZR_RECOVERY_STAGE_NO_MANIFEST);
    return kStatusNoValidManifest;
  }
  return EFI_SUCCESS;
}

EFI_STATUS StartFfsImage(CONST EFI_GUID *FileGuid, CONST VOID *LoadOptions, UINT32 LoadOptionsSize,
                         EFI_HANDLE *ImageHandle)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  EFI_STATUS Status = gBS->HandleProtocol(gImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File;
  EfiInitializeFwVolDevicepathNode(&File, FileGuid);
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(
    AppendDevicePathNode(DevicePathFromHandle(Self->DeviceHandle), &File.Header));
  if (!Path) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gBS->LoadImage(FALSE, gImageHandle, Path.Get(), nullptr, 0, ImageHandle);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((LoadOptions != nullptr) && (LoadOptionsSize != 0)) {
    EFI_LOADED_IMAGE_PROTOCOL *Loaded = nullptr;
    if (!EFI_ERROR(
          gBS->HandleProtocol(*ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Loaded)))) {
      Loaded->LoadOptions = AllocateCopyPool(LoadOptionsSize, LoadOptions);
      Loaded->LoadOptionsSize = (Loaded->LoadOptions != nullptr) ? LoadOptionsSize : 0;
    }
  }
  return gBS->StartImage(*ImageHandle, nullptr, nullptr);
}

EFI_STATUS NetworkBringUp(BOOLEAN Up)
{
  if (!gStackStarted) {
    gStackStarted = TRUE;
    if (auto *Stack = Locate<ZR_NETWORK_STACK_PROTOCOL>(&gZrNetworkStackProtocolGuid)) {
      Stack->StartNetworkStack();
    }
  }
  auto *Wireless = Locate<ZR_WIRELESS_CONNECT_PROTOCOL>(&gZrWirelessConnectProtocolGuid);
  if (Up) {
    ZR_RECOVERY_POLICY_RECORD Policy = {};
    BOOLEAN Prepared =
      !EFI_ERROR(GetRecoveryPolicy(&Policy)) && ((Policy.Bits & ZR_RECOVERY_POLICY_SKIP_WIRELESS_PREP) == 0);
    if (Prepared && (Wireless != nullptr)) {
      Wireless->SetConnectionState(FALSE);
      Wireless->PrepareConnection();
    }
    return SelectNic(!ReadOsRecoveryNeeded(), Prepared);
  }
  UINT8 Suppress = 1;
  gRT->SetVariable(Wide(ZR_SUPPRESS_NETWORK_CONFIG_BACKUP_NAME), &gZrNetworkConfigBackupGuid,
                   EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, sizeof(Suppress), &Suppress);
  SaveOrRestoreIp4Config(FALSE);
  gRT->SetVariable(Wide(ZR_SUPPRESS_NETWORK_CONFIG_BACKUP_NAME), &gZrNetworkConfigBackupGuid, 0, 0, nullptr);
  if (Wireless != nullptr) {
    Wireless->SetConnectionState(TRUE);
  }
  return EFI_SUCCESS;
}

}  // namespace Recovery
