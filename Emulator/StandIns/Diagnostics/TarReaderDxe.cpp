/** @file
  The board's TAR reader: the regular files of an archive made by GNU tar,
  as the list that the remote diagnostics unpack onto the RAM disk.
**/

#include <Zr/Pool.h>
#include "TarArchive.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/TarReader.h>
}

namespace {

struct UnpackContext {
  LIST_ENTRY *List;
  const UINT8 *Archive;
  UINTN Size;
  ZR_DIAG_PROGRESS Progress;
};

VOID FreeList(LIST_ENTRY *List)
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

EFI_STATUS AddMember(const Board::Tar::Member &File, VOID *Context)
{
  auto *Unpack = static_cast<UnpackContext *>(Context);
  Zr::PoolPtr<ZR_TAR_ENTRY> Entry = Zr::AllocateZeroed<ZR_TAR_ENTRY>();
  const UINTN Head = (File.PrefixLength != 0) ? File.PrefixLength + 1 : 0;
  Zr::PoolPtr<CHAR8> Name = Zr::AllocateZeroed<CHAR8>(Head + File.NameLength + 1);
  Zr::PoolPtr<UINT8> Data = Zr::AllocateZeroed<UINT8>(File.Size + 1);
  if (!Entry || !Name || !Data) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (Head != 0) {
    CopyMem(Name.Get(), File.Prefix, File.PrefixLength);
    Name[File.PrefixLength] = '/';
  }
  CopyMem(Name.Get() + Head, File.Name, File.NameLength);
  CopyMem(Data.Get(), Unpack->Archive + File.DataOffset, File.Size);
  Entry->Name = Name.Release();
  Entry->Data = Data.Release();
  Entry->Size = File.Size;
  InsertTailList(Unpack->List, &Entry.Release()->Link);
  if (Unpack->Progress != nullptr) {
    Unpack->Progress(Unpack->Size, File.DataOffset + File.Size, nullptr, nullptr);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UnpackTar(ZR_TAR_READER_PROTOCOL *This, VOID *Data, UINTN Size, LIST_ENTRY *List,
                            ZR_DIAG_PROGRESS Progress)
{
  if (List == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InitializeListHead(List);
  if ((Data == nullptr) || (Size == 0)) {
    return ZR_DIAG_STATUS_NOT_TAR;
  }
  UnpackContext Context = {List, static_cast<const UINT8 *>(Data), Size, Progress};
  EFI_STATUS Status = Board::Tar::Walk(Zr::ByteView(static_cast<const UINT8 *>(Data), Size), AddMember, &Context);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_WARN, "TarReader: not a usable archive (%r)\n", Status));
    FreeList(List);
    return (Status == EFI_OUT_OF_RESOURCES) ? Status : ZR_DIAG_STATUS_NOT_TAR;
  }
  return EFI_SUCCESS;
}

constinit ZR_TAR_READER_PROTOCOL gTarReader = {nullptr, UnpackTar};

}  // namespace

extern "C" EFI_STATUS EFIAPI TarReaderEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrTarReaderProtocolGuid, &gTarReader, nullptr);
}
