/** @file
  Backup copies of device images in the DEVFW folder of a disk volume:
  \EFI\ZR\DEVFW\ on GPT volumes, \ZR\DEVFW\ on the others.
**/

#include <Zr/Scopes.h>

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Guid/FileInfo.h>
#include <Guid/FileSystemInfo.h>
#include <Library/BaseLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

EFI_STATUS PrepareDevfwDirectory(EFI_HANDLE Volume, UINTN Size, CONST CHAR16 *Required,
                                 CONST CHAR16 *const (&Created)[2])
{
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  if (!Root) {
    return EFI_DEVICE_ERROR;
  }
  if (!HasEnoughFreeSpace(Root.Get(), Size)) {
    return EFI_OUT_OF_RESOURCES;
  }
  // The top folder says the volume is meant for us; it is never created.
  Zr::FileHandle Top;
  EFI_STATUS Status = Root->Open(Root.Get(), Top.Slot(), MutableText(Required), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  for (CONST CHAR16 *Path : Created) {
    Zr::FileHandle Directory;
    Status = OpenOrCreateDirectory(Root.Get(), MutableText(Path), Directory.Slot());
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

/// Removes an existing file of that name, so that a shorter image written
/// over a longer one leaves no old bytes behind it.
VOID RemoveOldFile(EFI_FILE_PROTOCOL *Root, CHAR16 *Path)
{
  EFI_FILE_PROTOCOL *Old = nullptr;
  if (!EFI_ERROR(Root->Open(Root, &Old, Path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
    Old->Delete(Old);  // closes the handle
  }
}

}  // namespace

extern "C" BOOLEAN EFIAPI HasEnoughFreeSpace(EFI_FILE_PROTOCOL *Root, UINTN Size)
{
  if (Root == nullptr) {
    return FALSE;
  }
  UINTN InfoSize = 0;
  if (Root->GetInfo(Root, &gEfiFileSystemInfoGuid, &InfoSize, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Buffer = Zr::AllocateZeroed<UINT8>(InfoSize);
  if (!Buffer || EFI_ERROR(Root->GetInfo(Root, &gEfiFileSystemInfoGuid, &InfoSize, Buffer.Get())) ||
      (InfoSize < sizeof(EFI_FILE_SYSTEM_INFO))) {
    return FALSE;
  }
  return reinterpret_cast<EFI_FILE_SYSTEM_INFO *>(Buffer.Get())->FreeSpace >= Size;
}

extern "C" EFI_STATUS EFIAPI OpenOrCreateDirectory(EFI_FILE_PROTOCOL *Root, CHAR16 *Path, EFI_FILE_PROTOCOL **Dir)
{
  if ((Root == nullptr) || (Path == nullptr) || (Dir == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!EFI_ERROR(Root->Open(Root, Dir, Path, EFI_FILE_MODE_READ, 0))) {
    return EFI_SUCCESS;
  }
  EFI_FILE_PROTOCOL *Created = nullptr;
  EFI_STATUS Status = Root->Open(Root, &Created, Path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
                                 EFI_FILE_DIRECTORY);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Created->Close(Created);
  *Dir = nullptr;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI PrepareEspDevfwDirectory(EFI_HANDLE Volume, UINTN Size)
{
  // Folders are opened without their trailing separator, which not every
  // file system driver accepts when creating one.
  CONST CHAR16 *CONST Created[2] = {u"\\EFI\\ZR"_c16, u"\\EFI\\ZR\\DEVFW"_c16};
  return PrepareDevfwDirectory(Volume, Size, u"\\EFI"_c16, Created);
}

extern "C" EFI_STATUS EFIAPI PrepareVolumeDevfwDirectory(EFI_HANDLE Volume, UINTN Size)
{
  CONST CHAR16 *CONST Created[2] = {u"\\ZR"_c16, u"\\ZR\\DEVFW"_c16};
  return PrepareDevfwDirectory(Volume, Size, u"\\ZR"_c16, Created);
}

extern "C" EFI_STATUS EFIAPI WriteDevfwFile(EFI_HANDLE Volume, VOID *Data, UINTN Size, CHAR16 *Directory,
                                            CHAR16 *FileName)
{
  if ((Directory == nullptr) || (FileName == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  if (!Root) {
    return EFI_NOT_STARTED;
  }
  {
    Zr::FileHandle Folder;
    EFI_STATUS Status = Root->Open(Root.Get(), Folder.Slot(), Directory, EFI_FILE_MODE_READ, 0);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  Zr::PoolPtr<CHAR16> Path(ConcatenateStrings(Directory, StrSize(Directory), FileName, StrSize(FileName)));
  if (!Path) {
    return EFI_OUT_OF_RESOURCES;
  }
  RemoveOldFile(Root.Get(), Path.Get());
  return WriteFileToVolume(Root.Get(), Path.Get(), Data, Size);
}

extern "C" EFI_STATUS EFIAPI StoreDeviceImageBackup(ZR_UPDATE_IMAGE_HEADER *Image, UINT32 Size, CHAR16 *FileName)
{
  if ((Image == nullptr) || (Size == 0) || (FileName == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  EFI_STATUS Status =
    gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  BOOLEAN Tried = FALSE;
  // GPT volumes first; the others only when none of them took the copy.
  constexpr BOOLEAN kPasses[] = {TRUE, FALSE};
  for (BOOLEAN GptPass : kPasses) {
    for (UINTN Index = 0; Index < Count; Index++) {
      if (IsGptPartitionHandle(Handles[Index]) != GptPass) {
        continue;
      }
      Tried = TRUE;
      Status =
        GptPass ? PrepareEspDevfwDirectory(Handles[Index], Size) : PrepareVolumeDevfwDirectory(Handles[Index], Size);
      if (!EFI_ERROR(Status)) {
        Status = WriteDevfwFile(Handles[Index], Image, Size,
                                MutableText(GptPass ? u"\\EFI\\ZR\\DEVFW\\"_c16 : u"\\ZR\\DEVFW\\"_c16), FileName);
      }
      if (!EFI_ERROR(Status)) {
        return Status;
      }
    }
  }
  return Tried ? Status : EFI_NOT_FOUND;
}
