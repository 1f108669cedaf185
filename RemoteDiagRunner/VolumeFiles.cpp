/** @file
  Files of the RAM disk: unpacking the archive onto it, folders for its
  entries, and reading a log whole.
**/

#include "DiagText.h"
#include "RemoteDiagRunner.h"

extern "C" {
#include <Guid/FileInfo.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/TarReader.h>
}

namespace Diag {
namespace {

constexpr UINT64 kReadWriteCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
constexpr UINT64 kEndOfFile = MAX_UINT64;

/// Closes an open file when it goes.
class OpenFile {
public:
  OpenFile() = default;
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  ~OpenFile() { Close(); }
  EFI_FILE_PROTOCOL **Slot()
  {
    Close();
    return &mFile;
  }
  EFI_FILE_PROTOCOL *operator->() const { return mFile; }
  EFI_FILE_PROTOCOL *Get() const { return mFile; }
  VOID Close()
  {
    if (mFile != nullptr) {
      mFile->Close(mFile);
      mFile = nullptr;
    }
  }

private:
  EFI_FILE_PROTOCOL *mFile = nullptr;
};

/// Frees every entry of the reader's list.
VOID FreeEntries(LIST_ENTRY *List)
{
  while (!IsListEmpty(List)) {
    LIST_ENTRY *Node = GetFirstNode(List);
    RemoveEntryList(Node);
    ZR_TAR_ENTRY *Entry = ZR_TAR_ENTRY_FROM_LINK(Node);
    if (Entry->Name != nullptr) {
      FreePool(Entry->Name);
    }
    if (Entry->Data != nullptr) {
      FreePool(Entry->Data);
    }
    FreePool(Entry);
  }
}

/// The attributes of an open file; FALSE when it cannot tell them.
BOOLEAN GetAttributes(EFI_FILE_PROTOCOL *File, UINT64 *Attributes)
{
  UINTN Size = 0;
  if (File->GetInfo(File, &gEfiFileInfoGuid, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Buffer = Zr::AllocateZeroed<UINT8>(Size);
  if (!Buffer || (Size < SIZE_OF_EFI_FILE_INFO) ||
      EFI_ERROR(File->GetInfo(File, &gEfiFileInfoGuid, &Size, Buffer.Get()))) {
    return FALSE;
  }
  *Attributes = reinterpret_cast<EFI_FILE_INFO *>(Buffer.Get())->Attribute;
  return TRUE;
}

EFI_STATUS CreateDirectory(EFI_FILE_PROTOCOL *Root, CHAR16 *Path)
{
  OpenFile Directory;
  return Root->Open(Root, Directory.Slot(), Path, kReadWriteCreate, EFI_FILE_DIRECTORY);
}

EFI_STATUS WriteEntry(EFI_FILE_PROTOCOL *Root, CHAR16 *Path, const ZR_TAR_ENTRY *Entry)
{
  EFI_STATUS Status = CreateParentDirectories(Root, Path);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  OpenFile File;
  Status = Root->Open(Root, File.Slot(), Path, kReadWriteCreate, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = File->SetPosition(File.Get(), kEndOfFile);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Size = Entry->Size;
  Status = File->Write(File.Get(), &Size, Entry->Data);
  if (!EFI_ERROR(Status) && (Size != Entry->Size)) {
    Status = EFI_VOLUME_FULL;
  }
  return Status;
}

}  // namespace

EFI_STATUS CreateParentDirectories(EFI_FILE_PROTOCOL *Root, const CHAR16 *Path)
{
  if ((Root == nullptr) || (Path == nullptr) || (*Path == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::PoolPtr<CHAR16> Parent(static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Path), Path)));
  if (!Parent) {
    return EFI_OUT_OF_RESOURCES;
  }
  CHAR16 *Last = nullptr;
  for (CHAR16 *Each = Parent.Get(); *Each != 0; Each++) {
    if (*Each == u'\\') {
      Last = Each;
    }
  }
  if ((Last == nullptr) || (Last == Parent.Get())) {
    return EFI_SUCCESS;  // in the root
  }
  *Last = 0;

  OpenFile Existing;
  if (!EFI_ERROR(Root->Open(Root, Existing.Slot(), Parent.Get(), EFI_FILE_MODE_READ, 0))) {
    UINT64 Attributes = 0;
    if (!GetAttributes(Existing.Get(), &Attributes)) {
      return EFI_ABORTED;
    }
    return ((Attributes & EFI_FILE_DIRECTORY) != 0) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  }
  if (!EFI_ERROR(CreateDirectory(Root, Parent.Get()))) {
    return EFI_SUCCESS;
  }
  if (EFI_ERROR(CreateParentDirectories(Root, Parent.Get()))) {
    return EFI_ABORTED;
  }
  return CreateDirectory(Root, Parent.Get());
}

EFI_STATUS ReadWholeFile(EFI_FILE_PROTOCOL *Root, const CHAR16 *Path, VOID **Data, UINTN *Size)
{
  OpenFile File;
  EFI_STATUS Status = Root->Open(Root, File.Slot(), const_cast<CHAR16 *>(Path), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 End = 0;
  Status = File->SetPosition(File.Get(), kEndOfFile);
  if (!EFI_ERROR(Status)) {
    Status = File->GetPosition(File.Get(), &End);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (End > MAX_UINTN - 1) {
    return EFI_BAD_BUFFER_SIZE;
  }
  // One byte more than the file, so that an empty file has a buffer too.
  Zr::PoolPtr<UINT8> Buffer = Zr::AllocateZeroed<UINT8>(static_cast<UINTN>(End) + 1);
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Read = static_cast<UINTN>(End);
  Status = File->SetPosition(File.Get(), 0);
  if (!EFI_ERROR(Status)) {
    Status = File->Read(File.Get(), &Read, Buffer.Get());
  }
  if (EFI_ERROR(Status) || (Read != End)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  *Data = Buffer.Release();
  *Size = Read;
  return EFI_SUCCESS;
}

EFI_STATUS UnpackTarToVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs, VOID *Data, UINTN Size, ZR_DIAG_PROGRESS Progress)
{
  if ((Fs == nullptr) || (Data == nullptr) || (Size == 0) || (Progress == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_TAR_READER_PROTOCOL *Reader = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrTarReaderProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Reader));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  LIST_ENTRY List;
  InitializeListHead(&List);
  Status = Reader->UnpackTar(Reader, Data, Size, &List, Progress);

  // Every name is checked before anything is written: an archive that
  // would climb out of the volume writes nothing.
  for (LIST_ENTRY *Node = GetFirstNode(&List); !EFI_ERROR(Status) && !IsNull(&List, Node);
       Node = GetNextNode(&List, Node)) {
    Zr::PoolPtr<CHAR16> Path;
    Status = ArchiveEntryPath(ZR_TAR_ENTRY_FROM_LINK(Node)->Name, Path.Slot());
  }

  OpenFile Root;
  if (!EFI_ERROR(Status)) {
    Status = Fs->OpenVolume(Fs, Root.Slot());
  }
  for (LIST_ENTRY *Node = GetFirstNode(&List); !EFI_ERROR(Status) && !IsNull(&List, Node);
       Node = GetNextNode(&List, Node)) {
    const ZR_TAR_ENTRY *Entry = ZR_TAR_ENTRY_FROM_LINK(Node);
    Zr::PoolPtr<CHAR16> Path;
    Status = ArchiveEntryPath(Entry->Name, Path.Slot());
    if (!EFI_ERROR(Status)) {
      Status = WriteEntry(Root.Get(), Path.Get(), Entry);
    }
    if (Status == EFI_MEDIA_CHANGED) {
      // The volume is opened again and the entry written once more.
      Status = Fs->OpenVolume(Fs, Root.Slot());
      if (!EFI_ERROR(Status)) {
        Status = WriteEntry(Root.Get(), Path.Get(), Entry);
      }
    }
  }
  FreeEntries(&List);
  return Status;
}

}  // namespace Diag
