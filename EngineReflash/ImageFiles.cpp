/** @file
  The ME image files in the DEVFW folder of a disk volume: MePending.BIN
  (being installed) and MeCurrent.BIN (known good). A copy first writes the
  new bytes beside the target ("<target>.NEW") and only then replaces the
  target, so a power cut at any point leaves one complete image that the
  next boot can find.
**/

#include <Zr/Scopes.h>

#include "EngineReflash.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/EmbeddedRecoveryDeviceLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace EngineReflash {

namespace {

constexpr char16_t kPendingName[] = u"MePending.BIN";
constexpr char16_t kNewSuffix[] = u".NEW";

CONST CHAR16 *Text(const char16_t *Literal)
{
  return reinterpret_cast<CONST CHAR16 *>(Literal);
}

CHAR16 *Join(CONST CHAR16 *A, CONST CHAR16 *B)
{
  return ConcatenateStrings(A, StrSize(A), B, StrSize(B));
}

/// One volume's file: readable within the size limit, authentic when asked,
/// room for it on the volume, and the label when one is wanted.
EFI_STATUS Probe(EFI_HANDLE Volume, BOOLEAN Gpt, CONST CHAR16 *Label, CONST CHAR16 *Name, BOOLEAN Verify,
                 FoundImage *Found, BOOLEAN *VerifyFailed)
{
  if (IsGptPartitionHandle(Volume) != Gpt) {
    return EFI_NOT_FOUND;
  }
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  if (!Root || ((StrCmp(Label, u"*"_c16) != 0) && !VolumeLabelEquals(Root.Get(), Label))) {
    return EFI_NOT_FOUND;
  }
  UINT64 Limit = 0;
  if (EFI_ERROR(GetMaxImageSize(&Limit))) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<CHAR16> Path(DevfwPath(Gpt, Name));
  Zr::PoolPtr<CHAR16> Beside(Path ? Join(Path.Get(), Text(kNewSuffix)) : nullptr);
  // The target first; the copy beside it when a replacement was cut short.
  CHAR16 *Candidates[] = {Path.Get(), Beside.Get()};
  for (CHAR16 *Candidate : Candidates) {
    if (Candidate == nullptr) {
      continue;
    }
    Zr::PoolPtr<UINT8> Data;
    UINTN Size = 0;
    if (EFI_ERROR(ReadFileToPool(Root.Get(), Candidate, Data.VoidSlot(), &Size, static_cast<UINTN>(Limit))) ||
        (Size == 0)) {
      continue;
    }
    if (Verify) {
      ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
      if ((Manager == nullptr) ||
          EFI_ERROR(Manager->VerifyImage(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Data.Get()), Size))) {
        *VerifyFailed = TRUE;
        continue;
      }
    }
    if (!HasEnoughFreeSpace(Root.Get(), Size)) {
      continue;
    }
    Found->Volume = Volume;
    Found->Gpt = Gpt;
    Found->Data = static_cast<Zr::PoolPtr<UINT8> &&>(Data);
    Found->Size = Size;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

VOID RemoveFile(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Path)
{
  EFI_FILE_PROTOCOL *File = nullptr;
  if (!EFI_ERROR(Root->Open(Root, &File, MutableText(Path), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
    File->Delete(File);
  }
}

/// Writes Data as Path: the bytes go beside it first, then replace it.
EFI_STATUS ReplaceFile(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Path, Zr::ByteView Data)
{
  Zr::PoolPtr<CHAR16> Beside(Join(Path, Text(kNewSuffix)));
  if (!Beside) {
    return EFI_OUT_OF_RESOURCES;
  }
  // A copy left by a cut-short attempt may be longer: it goes first.
  RemoveFile(Root, Beside.Get());
  EFI_STATUS Status = WriteFileToVolume(Root, Beside.Get(), Data.Data(), Data.Size());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // From here on a complete copy exists beside the target.
  RemoveFile(Root, Path);
  Status = WriteFileToVolume(Root, Path, Data.Data(), Data.Size());
  if (EFI_ERROR(Status)) {
    return Status;  // the copy beside it stays for the next boot
  }
  RemoveFile(Root, Beside.Get());
  return EFI_SUCCESS;
}

}  // namespace

CHAR16 *DevfwPath(BOOLEAN Gpt, CONST CHAR16 *Name)
{
  return Join(Gpt ? u"\\EFI\\ZR\\DEVFW\\"_c16 : u"\\ZR\\DEVFW\\"_c16, Name);
}

EFI_STATUS FindImageVolume(CONST CHAR16 *Name, BOOLEAN Verify, FoundImage *Found, BOOLEAN *VerifyFailed)
{
  *VerifyFailed = FALSE;
  EFI_HANDLE Embedded = nullptr;
  if (!EFI_ERROR(FindEmbeddedDeviceFileSystem(&Embedded)) &&
      !EFI_ERROR(Probe(Embedded, TRUE, u"ZR_EMR"_c16, Name, Verify, Found, VerifyFailed))) {
    return EFI_SUCCESS;
  }
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return EFI_NOT_FOUND;
  }
  struct Pass {
    BOOLEAN Gpt;
    CONST CHAR16 *Label;
  };
  const Pass Passes[] = {{TRUE, u"SYSTEM"_c16}, {TRUE, u"*"_c16}, {FALSE, u"*"_c16}};
  for (const Pass &P : Passes) {
    for (UINTN Index = 0; Index < Count; Index++) {
      if (!EFI_ERROR(Probe(Handles[Index], P.Gpt, P.Label, Name, Verify, Found, VerifyFailed))) {
        return EFI_SUCCESS;
      }
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS CopyImageFile(EFI_HANDLE Volume, BOOLEAN Gpt, CONST CHAR16 *From, CONST CHAR16 *To, BOOLEAN DeleteSource)
{
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  Zr::PoolPtr<CHAR16> Source(DevfwPath(Gpt, From));
  Zr::PoolPtr<CHAR16> Target(DevfwPath(Gpt, To));
  UINT64 Limit = 0;
  if (!Root || !Source || !Target || EFI_ERROR(GetMaxImageSize(&Limit))) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = 0;
  EFI_STATUS Status = ReadFileToPool(Root.Get(), Source.Get(), Data.VoidSlot(), &Size, static_cast<UINTN>(Limit));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Room for the copy beside the target while the old one still stands.
  if (!HasEnoughFreeSpace(Root.Get(), Size)) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = ReplaceFile(Root.Get(), Target.Get(), Zr::ByteView(Data.Get(), Size));
  if (EFI_ERROR(Status) || !DeleteSource) {
    return Status;
  }
  RemoveFile(Root.Get(), Source.Get());
  return EFI_SUCCESS;
}

EFI_STATUS PromotePendingImage()
{
  FoundImage Pending = {};
  BOOLEAN VerifyFailed = FALSE;
  EFI_STATUS Status = FindImageVolume(Text(kPendingName), FALSE, &Pending, &VerifyFailed);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = CopyImageFile(Pending.Volume, Pending.Gpt, Text(kPendingName), u"MeCurrent.BIN"_c16, TRUE);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Keep the embedded device's copy current as well.
  EFI_HANDLE Embedded = nullptr;
  if (!EFI_ERROR(FindEmbeddedDeviceFileSystem(&Embedded)) && (Embedded != Pending.Volume)) {
    Zr::FileHandle Root(OpenRootDirectory(Embedded));
    Zr::PoolPtr<CHAR16> Path(DevfwPath(TRUE, u"MeCurrent.BIN"_c16));
    CONST CHAR16 *Folders[] = {u"\\EFI"_c16, u"\\EFI\\ZR"_c16, u"\\EFI\\ZR\\DEVFW"_c16};
    for (UINTN Index = 0; Root && (Index < Zr::CountOf(Folders)); Index++) {
      Zr::FileHandle Folder;
      OpenOrCreateDirectory(Root.Get(), MutableText(Folders[Index]), Folder.Slot());
    }
    if (Root && Path) {
      ReplaceFile(Root.Get(), Path.Get(), Zr::ByteView(Pending.Data.Get(), Pending.Size));
    }
  }
  return EFI_SUCCESS;
}

VOID DeletePendingImages()
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return;
  }
  constexpr BOOLEAN kGptFirst[] = {TRUE, FALSE};
  for (BOOLEAN Gpt : kGptFirst) {
    Zr::PoolPtr<CHAR16> Path(DevfwPath(Gpt, Text(kPendingName)));
    for (UINTN Index = 0; Path && (Index < Count); Index++) {
      if (!EFI_ERROR(DeleteFileOnVolume(Handles[Index], Path.Get()))) {
        return;
      }
    }
  }
}

}  // namespace EngineReflash
