/** @file
  The recovery agent's operations as its files share them: the service and
  its triggers, the SMM messages, one recovery run, the sources, the RAM
  disk, the screens, the manifests and the file trees.
**/

#ifndef REIMAGE_AGENT_H_
#define REIMAGE_AGENT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Guid/OsRecoveryVariables.h>
#include <Guid/RecoverySmmRecord.h>
#include <Guid/ZrSetupVariables.h>
#include <Protocol/RecoverySettings.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace Recovery {

/// The CHAR16 view of a char16_t text, or of an L"" name of the shared
/// headers (wchar_t is 16 bits wide in firmware builds).
inline CHAR16 *Wide(const char16_t *Text)
{
  return reinterpret_cast<CHAR16 *>(const_cast<char16_t *>(Text));
}

inline CHAR16 *Wide(const wchar_t *Text)
{
  static_assert(sizeof(wchar_t) == sizeof(CHAR16), "16-bit wide characters");
  return reinterpret_cast<CHAR16 *>(const_cast<wchar_t *>(Text));
}

/// The first instance of the protocol Guid, or NULL.
template <typename T>
T *Locate(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface)) ? nullptr : static_cast<T *>(Interface);
}

inline BOOLEAN IsProtocolInstalled(EFI_GUID *Guid)
{
  return Locate<VOID>(Guid) != nullptr;
}

/// The signed manifest pair that every source offers.
constexpr char16_t kManifestName[] = u"recovery.mft";
constexpr char16_t kSignatureName[] = u"recovery.sig";

/// Result codes of a recovery run.
constexpr EFI_STATUS kStatusBadSignature = 0xC300000000000007ULL;
constexpr EFI_STATUS kStatusBadFileHash = 0xC300000000000008ULL;
constexpr EFI_STATUS kStatusSaveFailed = 0xC300000000000009ULL;
constexpr EFI_STATUS kStatusReadBackFailed = 0xC30000000000000AULL;
constexpr EFI_STATUS kStatusCopyFailedLast = 0xC30000000000000EULL;
constexpr EFI_STATUS kStatusNoValidManifest = 0xC30000000000000FULL;
constexpr EFI_STATUS kStatusNoRecoverySource = 0xC300000000000010ULL;
constexpr EFI_STATUS kStatusFallbackFailed = 0xC300000000000011ULL;
constexpr EFI_STATUS kStatusDownloadAttemptsUsed = 0xC300000000000012ULL;
constexpr EFI_STATUS kRecoveryStatusPrefix = 0xC300000000000000ULL;

/// Manifest sources, as stored in the manifest list and the info log.
constexpr UINT32 kSourceNetwork = 0;
constexpr UINT32 kSourceEmbedded = 1;
constexpr UINT32 kSourceLocalVolume = 3;

/// What RunRecovery is asked to read.
constexpr INT32 kRequestNetworkOnly = 0;
constexpr INT32 kRequestLocalOnly = 1;
constexpr INT32 kRequestAllSources = 4;

//
// Service and triggers.
//
/// ZrNvr, exactly its 4 bytes.
EFI_STATUS ReadFeatureFlags(ZR_NVR *Flags);
BOOLEAN ReadOsRecoveryNeeded();
BOOLEAN ReadOsRecoveryPendingTrigger(UINT8 *Type);
BOOLEAN IsFactoryMode();
EFI_STATUS CancelRecovery(UINT32 Type);
VOID CloseReadyToBootEvents();
VOID ResetPlatform(EFI_RESET_TYPE Kind);

//
// Recovery SMM messages.
//
EFI_STATUS SendRecoverySmmRequest(UINT8 Function, CONST UINT8 *RequestRecord, UINT8 Type);
EFI_STATUS SendRecoveryFinished(CONST UINT8 *RequestRecord, UINT8 Type, UINT32 Source);
EFI_STATUS FetchRecoveryRequest();
UINT8 *ModuleRequestRecord();
VOID SetNoPendingWorkAtEndOfDxe();

//
// One run.
//
[[noreturn]] VOID RunRecovery(UINT32 Type, INT32 Source, UINT8 *RequestRecord);
BOOLEAN IsSourceAllowed(UINT32 Kind);
EFI_STATUS GetRecoveryPolicy(ZR_RECOVERY_POLICY_RECORD *Policy);
CONST UINT8 *ModuleKey();

//
// The info log.
//
EFI_STATUS RecordManifestList();
EFI_STATUS RecordFailureStage(UINT32 Stage);
EFI_STATUS RecordEmbeddedDeviceUpdated();

//
// Sources and downloads.
//
VOID SetBaseUrl(CHAR16 *Url);
EFI_STATUS ReadRecoveryFile(UINT32 Source, CONST CHAR16 *Name, VOID **Buffer, UINTN *Size);
EFI_STATUS DownloadWithRetry(UINT32 Source, CONST CHAR16 *Name, VOID **Buffer, UINTN *Size);
EFI_STATUS CollectManifests(INT32 Source);
EFI_STATUS StartFfsImage(CONST EFI_GUID *FileGuid, CONST VOID *LoadOptions, UINT32 LoadOptionsSize,
                         EFI_HANDLE *ImageHandle);
EFI_STATUS NetworkBringUp(BOOLEAN Up);

//
// The RAM disk.
//
EFI_STATUS CreateRecoveryRamDisk(EFI_HANDLE *PartitionHandle);

//
// Progress and error screens.
//
VOID SetTransferSubject(UINT32 Mode, CONST CHAR16 *FileName);
CONST CHAR16 *CurrentFileName();
extern "C" EFI_STATUS EFIAPI ReportTransferProgress(UINT64 Total, UINT64 Done);
CHAR16 *GetErrorText(EFI_STATUS Code);
VOID ShowRecoveryError(EFI_STATUS Code, UINT32 Type);

//
// Manifests.
//
struct ManifestRecord {
  UINT32 Source;
  UINT8 *Data;
  UINTN Size;
  UINT16 AgentVersion;
  UINT8 *Signature;
  UINTN SignatureSize;
};

EFI_STATUS VerifyAndInsertManifest(UINT8 *Manifest, UINTN ManifestSize, UINT8 *Signature, UINTN SignatureSize,
                                   UINT32 Source);
/// The kept manifests, best first; *Count of them.
ManifestRecord *CONST *ManifestList(UINTN *Count);
EFI_STATUS ProcessManifest(EFI_HANDLE PartitionHandle, CONST ManifestRecord &Record, UINT32 Type);

//
// File trees.
//
EFI_STATUS CreateDirectories(CONST CHAR16 *Path, EFI_FILE_PROTOCOL *Directory);
EFI_STATUS DeleteTree(EFI_FILE_PROTOCOL *Directory, CONST CHAR16 *Prefix, CONST char16_t *CONST *List, UINTN Count);
EFI_STATUS CopyTree(EFI_FILE_PROTOCOL *Source, EFI_FILE_PROTOCOL *Destination);

}  // namespace Recovery

#endif
