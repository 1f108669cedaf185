/** @file
  Whole-file access on FAT volumes.
**/

#include <Zr/Pool.h>
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>
#include <Library/FileHandleLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {
constexpr char16_t kLocalRecoveryLabel[] = u"QK_EMR";
}

extern "C" EFI_FILE_PROTOCOL *EFIAPI OpenRootDirectory(EFI_HANDLE Handle)
{
  if (Handle == nullptr) {
    return nullptr;
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *FileSystem = nullptr;
  if (EFI_ERROR(
        gBS->HandleProtocol(Handle, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&FileSystem)))) {
    return nullptr;
  }
  EFI_FILE_PROTOCOL *Root = nullptr;
  return EFI_ERROR(FileSystem->OpenVolume(FileSystem, &Root)) ? nullptr : Root;
}

extern "C" BOOLEAN EFIAPI IsLocalRecoveryVolume(EFI_FILE_PROTOCOL *Root)
{
  if (Root == nullptr) {
    return FALSE;
  }
  UINTN Size = 0;
  if (Root->GetInfo(Root, &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Info;
  if (EFI_ERROR(AllocateZeroPoolInto(Info.VoidSlot(), Size)) ||
      EFI_ERROR(Root->GetInfo(Root, &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, Info.Get()))) {
    return FALSE;
  }
  // The label fills the rest of the buffer; never read past it.
  Zr::Span<CONST CHAR16> Label(reinterpret_cast<CONST CHAR16 *>(Info.Get()), Size / sizeof(CHAR16));
  for (UINTN Index = 0; Index < Zr::CountOf(kLocalRecoveryLabel); Index++) {
    if ((Index >= Label.Size()) || (Label[Index] != kLocalRecoveryLabel[Index])) {
      return FALSE;
    }
  }
  return TRUE;
}

extern "C" EFI_STATUS EFIAPI ReadFileToPool(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *FileName, VOID **Buffer, UINTN *Size,
                                            UINTN MaxSize)
{
  if ((Root == nullptr) || (FileName == nullptr) || (Buffer == nullptr) || (Size == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Buffer != nullptr) {
    return EFI_BAD_BUFFER_SIZE;
  }

  Zr::FileHandle File;
  EFI_STATUS Status = Root->Open(Root, File.Slot(), MutableText(FileName), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 FileSize = 0;
  Status = FileHandleGetSize(File.Get(), &FileSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((MaxSize != 0) && (FileSize > MaxSize)) {
    return EFI_LOAD_ERROR;
  }
  if (FileSize > MAX_UINTN) {
    return EFI_OUT_OF_RESOURCES;
  }
  *Size = static_cast<UINTN>(FileSize);

  Zr::PoolPtr<UINT8> Data;
  Status = AllocateZeroPoolInto(Data.VoidSlot(), *Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = File->Read(File.Get(), Size, Data.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *Buffer = Data.Release();
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI ReadFileFromVolume(EFI_HANDLE Handle, CONST CHAR16 *FileName, VOID **Buffer, UINTN *Size,
                                                UINTN MaxSize)
{
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::FileHandle Root(OpenRootDirectory(Handle));
  if (!Root) {
    return EFI_NOT_FOUND;
  }
  return ReadFileToPool(Root.Get(), FileName, Buffer, Size, MaxSize);
}

extern "C" EFI_STATUS EFIAPI WriteFileToVolume(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *FileName, CONST VOID *Data,
                                               UINTN Size)
{
  if ((Root == nullptr) || (FileName == nullptr) || (Data == nullptr) || (Size == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::FileHandle File;
  Root->Open(Root, File.Slot(), MutableText(FileName), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
             0);
  if (!File) {
    return EFI_DEVICE_ERROR;
  }
  EFI_STATUS Status = File->SetPosition(File.Get(), 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Written = Size;
  Status = File->Write(File.Get(), &Written, const_cast<VOID *>(Data));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return File->Flush(File.Get());
}
