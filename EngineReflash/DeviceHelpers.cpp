/** @file
  Small routines the update and recovery build on: volume tests.
**/

#include <Zr/Scopes.h>

#include "EngineReflash.h"

extern "C" {
#include <Guid/FileSystemVolumeLabelInfo.h>
#include <Library/BaseLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace EngineReflash {

namespace {

template <typename Info>
Zr::PoolPtr<Info> GetVolumeInfo(EFI_FILE_PROTOCOL *Root, EFI_GUID *Type)
{
  UINTN Size = 0;
  if ((Root == nullptr) || (Root->GetInfo(Root, Type, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) ||
      (Size < sizeof(Info))) {
    return Zr::PoolPtr<Info>();
  }
  Zr::PoolPtr<Info> Buffer(static_cast<Info *>(AllocateZeroPool(Size + sizeof(CHAR16))));
  if (!Buffer || EFI_ERROR(Root->GetInfo(Root, Type, &Size, Buffer.Get()))) {
    return Zr::PoolPtr<Info>();
  }
  return Buffer;
}

}  // namespace

BOOLEAN VolumeLabelEquals(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Label)
{
  auto Info = GetVolumeInfo<EFI_FILE_SYSTEM_VOLUME_LABEL>(Root, &gEfiFileSystemVolumeLabelInfoIdGuid);
  return Info && (StrCmp(Info->VolumeLabel, Label) == 0);
}

EFI_STATUS DeleteFileOnVolume(EFI_HANDLE Volume, CONST CHAR16 *Path)
{
  if ((Volume == nullptr) || (Path == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  if (!Root) {
    return EFI_NOT_FOUND;
  }
  EFI_FILE_PROTOCOL *File = nullptr;
  EFI_STATUS Status = Root->Open(Root.Get(), &File, MutableText(Path), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return File->Delete(File);
}

}  // namespace EngineReflash
