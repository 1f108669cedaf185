/** @file
  The floor of the recovery copy, measured in the same boot for make bench:
  every file of the local recovery volume is read once, written once to a
  scratch file on the agent's own volume (the RAM disk), read back once and
  hashed twice with SHA-256, over what was read and over what came back.
  The debug log marks the start and the end; the host times the marks.
**/

#include "FloorBench.h"
#include <Zr/Cxx.h>
#include <Zr/Pool.h>
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>
#include <Library/BaseCryptLib.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace {

constexpr UINTN kInfoSize = SIZE_OF_EFI_FILE_INFO + 512 * sizeof(CHAR16);
constexpr UINTN kMaxDepth = 8;

struct Totals {
  UINTN Files;
  UINT64 Bytes;
};

EFI_FILE_PROTOCOL *OpenRoot(EFI_HANDLE Handle)
{
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = nullptr;
  EFI_FILE_PROTOCOL *Root = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&Fs))) ||
      EFI_ERROR(Fs->OpenVolume(Fs, &Root))) {
    return nullptr;
  }
  return Root;
}

BOOLEAN HasLabel(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Label)
{
  UINT8 Buffer[SIZE_OF_EFI_FILE_SYSTEM_VOLUME_LABEL + 64 * sizeof(CHAR16)] = {};
  UINTN Size = sizeof(Buffer) - sizeof(CHAR16);
  if (EFI_ERROR(Root->GetInfo(Root, &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, Buffer))) {
    return FALSE;
  }
  return StrCmp(reinterpret_cast<EFI_FILE_SYSTEM_VOLUME_LABEL *>(Buffer)->VolumeLabel, Label) == 0;
}

/// The root of the volume labelled Label, or NULL.
EFI_FILE_PROTOCOL *FindVolume(CONST CHAR16 *Label)
{
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, &Handles))) {
    return nullptr;
  }
  Zr::PoolPtr<EFI_HANDLE> Owned(Handles);
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_FILE_PROTOCOL *Root = OpenRoot(Handles[Index]);
    if (Root == nullptr) {
      continue;
    }
    if (HasLabel(Root, Label)) {
      return Root;
    }
    Root->Close(Root);
  }
  return nullptr;
}

EFI_STATUS ReadAll(EFI_FILE_PROTOCOL *File, UINT8 *Buffer, UINTN Size)
{
  UINTN Read = Size;
  EFI_STATUS Status = File->Read(File, &Read, Buffer);
  return EFI_ERROR(Status) ? Status : ((Read == Size) ? EFI_SUCCESS : EFI_END_OF_FILE);
}

/// One file's floor: read, hash, write, read back, hash.
EFI_STATUS FloorOfFile(EFI_FILE_PROTOCOL *Source, EFI_FILE_PROTOCOL *Scratch, UINTN Size)
{
  Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocatePool(Size == 0 ? 1 : Size)));
  Zr::PoolPtr<UINT8> Back(static_cast<UINT8 *>(AllocatePool(Size == 0 ? 1 : Size)));
  if (!Data || !Back) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT8 First[SHA256_DIGEST_SIZE];
  UINT8 Second[SHA256_DIGEST_SIZE];
  EFI_STATUS Status = ReadAll(Source, Data.Get(), Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!Sha256HashAll(Data.Get(), Size, First)) {
    return EFI_ABORTED;
  }
  UINTN Written = Size;
  Status = Scratch->Write(Scratch, &Written, Data.Get());
  if (!EFI_ERROR(Status)) {
    Status = Scratch->Flush(Scratch);
  }
  if (!EFI_ERROR(Status)) {
    Status = Scratch->SetPosition(Scratch, 0);
  }
  if (!EFI_ERROR(Status)) {
    Status = ReadAll(Scratch, Back.Get(), Size);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!Sha256HashAll(Back.Get(), Size, Second)) {
    return EFI_ABORTED;
  }
  return (CompareMem(First, Second, sizeof(First)) == 0) ? EFI_SUCCESS : EFI_CRC_ERROR;
}

EFI_STATUS FloorOfTree(EFI_FILE_PROTOCOL *Directory, EFI_FILE_PROTOCOL *Target, UINTN Depth, Totals *Sum)
{
  if (Depth > kMaxDepth) {
    return EFI_UNSUPPORTED;
  }
  Zr::PoolPtr<EFI_FILE_INFO> Info(static_cast<EFI_FILE_INFO *>(AllocateZeroPool(kInfoSize)));
  if (!Info) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (;;) {
    UINTN Size = kInfoSize - sizeof(CHAR16);
    EFI_STATUS Status = Directory->Read(Directory, &Size, Info.Get());
    if (EFI_ERROR(Status) || (Size == 0)) {
      return Status;
    }
    CONST CHAR16 *Name = Info->FileName;
    if ((StrCmp(Name, u"."_c16) == 0) || (StrCmp(Name, u".."_c16) == 0)) {
      continue;
    }
    EFI_FILE_PROTOCOL *Child = nullptr;
    Status = Directory->Open(Directory, &Child, const_cast<CHAR16 *>(Name), EFI_FILE_MODE_READ, 0);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Zr::FileHandle Opened(Child);
    if ((Info->Attribute & EFI_FILE_DIRECTORY) != 0) {
      Status = FloorOfTree(Child, Target, Depth + 1, Sum);
    } else {
      EFI_FILE_PROTOCOL *Scratch = nullptr;
      Status = Target->Open(Target, &Scratch, const_cast<CHAR16 *>(u"zrfloor.tmp"_c16),
                            EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
      if (!EFI_ERROR(Status)) {
        Status = FloorOfFile(Child, Scratch, static_cast<UINTN>(Info->FileSize));
        Scratch->Delete(Scratch);
      }
      Sum->Files++;
      Sum->Bytes += Info->FileSize;
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
}

}  // namespace

VOID MeasureCopyFloor(EFI_HANDLE ImageHandle, CONST CHAR16 *SourceLabel)
{
  EFI_LOADED_IMAGE_PROTOCOL *Loaded = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Loaded)))) {
    return;
  }
  Zr::FileHandle Target(OpenRoot(Loaded->DeviceHandle));
  Zr::FileHandle Source(FindVolume(SourceLabel));
  if (!Target || !Source) {
    DEBUG((DEBUG_ERROR, "ZR-BENCH floor: no source volume %s or no RAM disk volume\n", SourceLabel));
    return;
  }
  Totals Sum = {};
  DEBUG((DEBUG_INFO, "ZR-BENCH floor begin\n"));
  EFI_STATUS Status = FloorOfTree(Source.Get(), Target.Get(), 0, &Sum);
  DEBUG((DEBUG_INFO, "ZR-BENCH floor end files=%u bytes=%lu: %r\n", Sum.Files, Sum.Bytes, Status));
}
