/** @file
  The signed manifests: signature check against the agent key, the list of
  at most four by descending agent version, and copying one manifest's
  files into the RAM disk, each checked before it is written and again
  after it is read back.
**/

#include <Zr/Pool.h>
#include <Zr/Scopes.h>

#include "ManifestText.h"
#include "RecoveryPaths.h"
#include "ReimageAgent.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/CryptoService.h>
#include <Protocol/RecoveryService.h>
#include <Protocol/RegularExpressionProtocol.h>
}

namespace Recovery {
namespace {

constexpr UINTN kEntryCaptures = 4;

constinit ManifestRecord *gList[ZR_OS_RECOVERY_MAX_MANIFESTS] = {};
constinit ZR_CRYPTO_SERVICE_PROTOCOL *gCrypto = nullptr;
constinit EFI_REGULAR_EXPRESSION_PROTOCOL *gRegex = nullptr;

ZR_CRYPTO_SERVICE_PROTOCOL *Crypto()
{
  if (gCrypto == nullptr) {
    gBS->LocateProtocol(&gZrCryptoServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gCrypto));
  }
  return gCrypto;
}

VOID FreeRecord(ManifestRecord *Record)
{
  if (Record != nullptr) {
    FreePool(Record->Data);
    FreePool(Record->Signature);
    FreePool(Record);
  }
}

EFI_STATUS VerifyOnce(UINT8 *Data, UINTN Size, UINT8 *Signature, UINTN SignatureSize, UINT8 *Key)
{
  VOID *Pointers[] = {Data};
  UINTN Lengths[] = {Size};
  return Crypto()->VerifySignature(Pointers, Lengths, 1, Key, ZR_RECOVERY_KEY_SIZE, Signature, SignatureSize,
                                   ZR_CRYPTO_ALGORITHM_SHA256);
}

EFI_STATUS VerifyManifestSignature(UINT8 *Data, UINTN Size, UINT8 *Signature, UINTN SignatureSize, CONST UINT8 *Key)
{
  if ((Crypto() == nullptr) || (Crypto()->VerifySignature == nullptr)) {
    return kStatusBadSignature;
  }
  UINT8 KeyCopy[ZR_RECOVERY_KEY_SIZE];
  CopyMem(KeyCopy, Key, sizeof(KeyCopy));
  if (!EFI_ERROR(VerifyOnce(Data, Size, Signature, SignatureSize, KeyCopy))) {
    return EFI_SUCCESS;
  }
  // Some signing tools store both numbers in the other byte order.
  Zr::PoolPtr<UINT8> Reversed = Zr::AllocateZeroed<UINT8>(SignatureSize);
  if (!Reversed || EFI_ERROR(CopyMemReversed(KeyCopy, sizeof(KeyCopy), Key, ZR_RECOVERY_KEY_SIZE)) ||
      EFI_ERROR(CopyMemReversed(Reversed.Get(), SignatureSize, Signature, SignatureSize)) ||
      EFI_ERROR(VerifyOnce(Data, Size, Reversed.Get(), SignatureSize, KeyCopy))) {
    return kStatusBadSignature;
  }
  return EFI_SUCCESS;
}

EFI_STATUS InsertManifest(UINT8 *Data, UINTN Size, UINT32 Source, UINT8 *Signature, UINTN SignatureSize)
{
  if ((Data == nullptr) || (Size < kMinManifestSize)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT16 Version = FindAgentVersion(Zr::ByteView(Data, Size));
  UINTN Slot = 0;
  while ((Slot < Zr::CountOf(gList)) && (gList[Slot] != nullptr) && (gList[Slot]->AgentVersion >= Version)) {
    Slot++;
  }
  if (Slot == Zr::CountOf(gList)) {
    return EFI_OUT_OF_RESOURCES;
  }
  Zr::PoolPtr<ManifestRecord> Record = Zr::AllocateZeroed<ManifestRecord>();
  if (!Record) {
    return EFI_OUT_OF_RESOURCES;
  }
  *Record.Get() = {Source, Data, Size, Version, Signature, SignatureSize};
  FreeRecord(gList[Zr::CountOf(gList) - 1]);
  for (UINTN Index = Zr::CountOf(gList) - 1; Index > Slot; Index--) {
    gList[Index] = gList[Index - 1];
  }
  gList[Slot] = Record.Release();
  return EFI_SUCCESS;
}

/// The matcher of the entry grammar, found on first use.
EFI_REGULAR_EXPRESSION_PROTOCOL *Regex()
{
  if (gRegex == nullptr) {
    gBS->LocateProtocol(&gEfiRegularExpressionProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gRegex));
  }
  return gRegex;
}

/// One entry line, parsed where Text begins.
struct FileEntry {
  DecodedEntry Fields;
  CHAR16 Path[kMaxManifestPath + 1];
  UINTN Consumed;
};

/// EFI_NOT_FOUND when nothing at Text matches the grammar; EFI_INVALID_PARAMETER
/// when the match does not begin at Text (the line there is malformed).
EFI_STATUS ParseManifestLine(CHAR16 *Text, FileEntry *Entry)
{
  EFI_REGULAR_EXPRESSION_PROTOCOL *Matcher = Regex();
  if (Matcher == nullptr) {
    return EFI_NOT_FOUND;
  }
  BOOLEAN Matched = FALSE;
  EFI_REGEX_CAPTURE *Captures = nullptr;
  UINTN CaptureCount = 0;
  EFI_STATUS Status =
    Matcher->MatchString(Matcher, Text, MutableText(reinterpret_cast<CONST CHAR16 *>(kManifestLinePattern)),
                         &gEfiRegexSyntaxTypePerlGuid, &Matched, &Captures, &CaptureCount);
  Zr::PoolPtr<EFI_REGEX_CAPTURE> Owned(Captures);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!Matched) {
    return EFI_NOT_FOUND;
  }
  if ((CaptureCount < kEntryCaptures) || (Captures[0].CapturePtr != Text)) {
    return EFI_INVALID_PARAMETER;
  }
  Status = DecodeEntryFields(Zr::Span<CONST CHAR16>(Captures[1].CapturePtr, Captures[1].Length),
                             Zr::Span<CONST CHAR16>(Captures[3].CapturePtr, Captures[3].Length), &Entry->Fields);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = NormalizeManifestPath(Zr::Span<CONST CHAR16>(Captures[2].CapturePtr, Captures[2].Length), Entry->Path,
                                 Zr::CountOf(Entry->Path));
  Entry->Consumed = Captures[0].Length;
  return Status;
}

EFI_STATUS HashCompare(CONST VOID *Data, UINTN Length, CONST UINT8 *Expected)
{
  if ((Crypto() == nullptr) || (Crypto()->HashData == nullptr)) {
    return EFI_NOT_FOUND;
  }
  UINT8 Digest[ZR_SHA256_DIGEST_SIZE] = {};
  UINTN DigestLength = sizeof(Digest);
  EFI_STATUS Status =
    Crypto()->HashData(ZR_CRYPTO_ALGORITHM_SHA256, const_cast<VOID *>(Data), Length, Digest, &DigestLength);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return ((DigestLength == sizeof(Digest)) && (CompareMem(Digest, Expected, sizeof(Digest)) == 0))
           ? EFI_SUCCESS
           : EFI_SECURITY_VIOLATION;
}

EFI_STATUS WriteWholeFile(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Path, CONST VOID *Data, UINTN Size)
{
  if (Size != 0) {
    return WriteFileToVolume(Root, Path, Data, Size);
  }
  Zr::FileHandle Empty;
  return Root->Open(Root, Empty.Slot(), MutableText(Path),
                    EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
}

/// Fetches, checks, writes and re-reads one listed file.
EFI_STATUS CopyListedFile(EFI_FILE_PROTOCOL *Root, CONST ManifestRecord &Record, UINT32 Type, FileEntry *Entry)
{
  if (IsProtectedPath(Entry->Path, kProtectedPaths, Zr::CountOf(kProtectedPaths))) {
    return EFI_SECURITY_VIOLATION;
  }
  EFI_STATUS Status = CreateDirectories(Entry->Path, Root);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Entry->Fields.Size > MAX_UINTN) {
    return kStatusBadFileHash;
  }
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = static_cast<UINTN>(Entry->Fields.Size);
  Status = ((Record.Source == kSourceNetwork) && (Type == ZR_RECOVERY_TRIGGER_OS_REQUEST))
             ? DownloadWithRetry(Record.Source, Entry->Path, Data.VoidSlot(), &Size)
             : ReadRecoveryFile(Record.Source, Entry->Path, Data.VoidSlot(), &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (EFI_ERROR(HashCompare(Data.Get(), Size, Entry->Fields.Digest))) {
    return kStatusBadFileHash;
  }
  ConvertSeparators(Entry->Path, 1);
  if (EFI_ERROR(WriteWholeFile(Root, Entry->Path, Data.Get(), Size))) {
    return kStatusSaveFailed;
  }
  Data.Reset();
  UINTN ReadSize = 0;
  if (EFI_ERROR(ReadFileToPool(Root, Entry->Path, Data.VoidSlot(), &ReadSize, Size)) ||
      EFI_ERROR(HashCompare(Data.Get(), ReadSize, Entry->Fields.Digest))) {
    return kStatusReadBackFailed;
  }
  return EFI_SUCCESS;
}

/// The manifest as CHAR16 text with a terminator, for the matcher.
Zr::PoolPtr<CHAR16> WidenManifest(CONST ManifestRecord &Record)
{
  Zr::PoolPtr<CHAR16> Text = Zr::AllocateZeroed<CHAR16>(Record.Size + 1);
  if (Text) {
    for (UINTN Index = 0; Index < Record.Size; Index++) {
      Text[Index] = Record.Data[Index];
    }
  }
  return Text;
}

EFI_STATUS CopyManifestFiles(EFI_HANDLE PartitionHandle, CONST ManifestRecord &Record, UINT32 Type)
{
  Zr::PoolPtr<CHAR16> Text = WidenManifest(Record);
  if (!Text) {
    return EFI_OUT_OF_RESOURCES;
  }
  Zr::Span<CONST CHAR16> All(Text.Get(), Record.Size);
  UINTN Position = 0;
  if (!FindBodyStart(All, &Position)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::FileHandle Root(OpenRootDirectory(PartitionHandle));
  if (!Root) {
    return EFI_NOT_FOUND;
  }
  EFI_STATUS Status = WriteFileToVolume(Root.Get(), Wide(kManifestName), Record.Data, Record.Size);
  if (!EFI_ERROR(Status)) {
    Status = WriteFileToVolume(Root.Get(), Wide(kSignatureName), Record.Signature, Record.SignatureSize);
  }
  if (EFI_ERROR(Status)) {
    return kStatusSaveFailed;
  }

  UINTN Files = 0;
  for (;;) {
    // Only blank lines and the version line may stand between entries.
    Position += SkipNonEntryLines(All.From(Position));
    if (Position >= Record.Size) {
      return (Files == 0) ? EFI_NOT_FOUND : EFI_SUCCESS;
    }
    FileEntry Entry;
    Status = ParseManifestLine(Text.Get() + Position, &Entry);
    if (Status == EFI_NOT_FOUND) {
      // Text that is no entry is a malformed manifest, not its end.
      return EFI_INVALID_PARAMETER;
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Files++;
    Status = CopyListedFile(Root.Get(), Record, Type, &Entry);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Position += Entry.Consumed;
  }
}

}  // namespace

EFI_STATUS VerifyAndInsertManifest(UINT8 *Manifest, UINTN ManifestSize, UINT8 *Signature, UINTN SignatureSize,
                                   UINT32 Source)
{
  if ((Manifest == nullptr) || (Signature == nullptr) || (ModuleKey() == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = VerifyManifestSignature(Manifest, ManifestSize, Signature, SignatureSize, ModuleKey());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return InsertManifest(Manifest, ManifestSize, Source, Signature, SignatureSize);
}

ManifestRecord *CONST *ManifestList(UINTN *Count)
{
  UINTN Used = 0;
  while ((Used < Zr::CountOf(gList)) && (gList[Used] != nullptr)) {
    Used++;
  }
  *Count = Used;
  return gList;
}

EFI_STATUS ProcessManifest(EFI_HANDLE PartitionHandle, CONST ManifestRecord &Record, UINT32 Type)
{
  EFI_STATUS Status = CopyManifestFiles(PartitionHandle, Record, Type);
  DEBUG(
    (DEBUG_INFO, "ReimageAgent: manifest of source %u, version %u: %r\n", Record.Source, Record.AgentVersion, Status));
  if (EFI_ERROR(Status)) {
    RecordFailureStage(ZR_RECOVERY_STAGE_COPY_FILES);
  }
  return Status;
}

}  // namespace Recovery
