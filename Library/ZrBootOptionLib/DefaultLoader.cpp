/** @file
  The removable-media default loader: header checks and the volume search.
**/

#include "DefaultLoader.h"
#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/HiddenVolumeLabel.h>
}

namespace Zr {

namespace {
constexpr UINT16 kDosSignature = 0x5A4D;     // "MZ"
constexpr UINT32 kPeSignature = 0x00004550;  // "PE\0\0"
constexpr UINT16 kPe32Magic = 0x10B;
constexpr UINT16 kPe32PlusMagic = 0x20B;
constexpr UINTN kLfanewOffset = 60;
constexpr UINTN kMachineOffset = 4;
constexpr UINTN kMagicOffset = 24;
constexpr UINTN kSubsystemOffset = kMagicOffset + 68;  // same place in PE32 and PE32+
}  // namespace

BOOLEAN CheckDosHeader(ByteView Dos, UINT64 FileSize, UINT32 *Offset)
{
  UINT16 Signature = 0;
  return ReadLe(Dos, 0, &Signature) && (Signature == kDosSignature) && ReadLe(Dos, kLfanewOffset, Offset) &&
         (*Offset < FileSize);
}

BOOLEAN CheckPeHeader(ByteView Pe)
{
  UINT32 Signature = 0;
  UINT16 Magic = 0;
  return ReadLe(Pe, 0, &Signature) && (Signature == kPeSignature) && ReadLe(Pe, kMagicOffset, &Magic) &&
         ((Magic == kPe32Magic) || (Magic == kPe32PlusMagic));
}

UINT16 PeMachine(ByteView Pe)
{
  UINT16 Machine = 0;
  ReadLe(Pe, kMachineOffset, &Machine);
  return Machine;
}

UINT16 PeSubsystem(ByteView Pe)
{
  UINT16 Subsystem = 0;
  ReadLe(Pe, kSubsystemOffset, &Subsystem);
  return Subsystem;
}

}  // namespace Zr

namespace {

using Zr::ByteView;

/// The file's size from its EFI_FILE_INFO.
EFI_STATUS GetFileSize(EFI_FILE_PROTOCOL *File, UINT64 *Size)
{
  UINTN InfoSize = 280;
  Zr::PoolPtr<EFI_FILE_INFO> Info(static_cast<EFI_FILE_INFO *>(AllocateZeroPool(InfoSize)));
  if (!Info) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = File->GetInfo(File, &gEfiFileInfoGuid, &InfoSize, Info.Get());
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Info.Reset(static_cast<EFI_FILE_INFO *>(AllocateZeroPool(InfoSize)));
    if (!Info) {
      return EFI_OUT_OF_RESOURCES;
    }
    Status = File->GetInfo(File, &gEfiFileInfoGuid, &InfoSize, Info.Get());
  }
  if (!EFI_ERROR(Status)) {
    *Size = Info->FileSize;
  }
  return Status;
}

BOOLEAN ReadExactly(EFI_FILE_PROTOCOL *File, UINT8 *Buffer, UINTN Size)
{
  UINTN Read = Size;
  return !EFI_ERROR(File->Read(File, &Read, Buffer)) && (Read == Size);
}

/// TRUE when the platform hides volumes with this volume's label.
BOOLEAN IsLabelHidden(EFI_HANDLE Volume)
{
  ZR_HIDDEN_VOLUME_LABEL_PROTOCOL *Labels = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrHiddenVolumeLabelProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Labels)))) {
    return FALSE;
  }
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  UINTN Size = 0;
  if (!Root ||
      (Root->GetInfo(Root.Get(), &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, nullptr) != EFI_BUFFER_TOO_SMALL)) {
    return FALSE;
  }
  // One more character keeps the label terminated whatever the driver wrote.
  Zr::PoolPtr<CHAR16> Label = Zr::AllocateZeroed<CHAR16>(Size / sizeof(CHAR16) + 1);
  if (!Label || EFI_ERROR(Root->GetInfo(Root.Get(), &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, Label.Get()))) {
    return FALSE;
  }
  return Labels->IsLabelHidden(Label.Get());
}

BOOLEAN HasProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol)
{
  VOID *Interface = nullptr;
  return !EFI_ERROR(gBS->HandleProtocol(Handle, Protocol, &Interface));
}

/// Reads the first block so that a changed medium is noticed, or connects
/// the nearest handle when the path reaches no volume yet.
VOID WakeMedia(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  EFI_DEVICE_PATH_PROTOCOL *Remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(gBS->LocateDevicePath(&gEfiBlockIoProtocolGuid, &Remaining, &Handle))) {
    gBS->ConnectController(Handle, nullptr, nullptr, TRUE);
    EFI_BLOCK_IO_PROTOCOL *BlockIo = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&BlockIo))) &&
        (BlockIo->Media->BlockSize != 0)) {
      Zr::PoolPtr<UINT8> Block = Zr::AllocateZeroed<UINT8>(BlockIo->Media->BlockSize);
      if (Block) {
        BlockIo->ReadBlocks(BlockIo, BlockIo->Media->MediaId, 0, BlockIo->Media->BlockSize, Block.Get());
      }
    }
    return;
  }
  Remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
  if (!EFI_ERROR(gBS->LocateDevicePath(&gEfiSimpleFileSystemProtocolGuid, &Remaining, &Handle))) {
    return;
  }
  Remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
  if (!EFI_ERROR(gBS->LocateDevicePath(&gEfiDevicePathProtocolGuid, &Remaining, &Handle))) {
    gBS->ConnectController(Handle, nullptr, nullptr, TRUE);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI CheckDefaultLoaderImage(EFI_HANDLE Volume, UINT8 *DosHeader, UINT8 *PeHeader)
{
  if ((DosHeader == nullptr) || (PeHeader == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::FileHandle Root(OpenRootDirectory(Volume));
  if (!Root) {
    return EFI_NOT_FOUND;
  }
  Zr::FileHandle File;
  EFI_STATUS Status =
    Root->Open(Root.Get(), File.Slot(), MutableText(reinterpret_cast<CONST CHAR16 *>(Zr::kDefaultLoaderName)),
               EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 FileSize = 0;
  Status = GetFileSize(File.Get(), &FileSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 PeOffset = 0;
  if (!ReadExactly(File.Get(), DosHeader, Zr::kDosHeaderSize) ||
      !Zr::CheckDosHeader(ByteView(DosHeader, Zr::kDosHeaderSize), FileSize, &PeOffset) ||
      EFI_ERROR(File->SetPosition(File.Get(), PeOffset)) || !ReadExactly(File.Get(), PeHeader, Zr::kPeHeaderSize) ||
      !Zr::CheckPeHeader(ByteView(PeHeader, Zr::kPeHeaderSize))) {
    return EFI_LOAD_ERROR;
  }
  return EFI_SUCCESS;
}

extern "C" EFI_HANDLE EFIAPI FindRemovableMediaHandle(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  ByteView Wanted = Zr::PathBytes(DevicePath);
  if (Wanted.Empty()) {
    return nullptr;
  }
  WakeMedia(DevicePath);
  UINTN PrefixSize = Zr::PathSizeWithoutEnd(Wanted);

  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_HANDLE Volume = Handles[Index];
    EFI_DEVICE_PATH_PROTOCOL *VolumePath = DevicePathFromHandle(Volume);
    ByteView VolumeBytes = Zr::PathBytes(VolumePath);
    if (VolumeBytes.Empty() || IsLabelHidden(Volume)) {
      continue;
    }
    if (!IsUsbDevicePath(VolumePath) && HasProtocol(Volume, &gZrExcludedVolumeMarkerGuid)) {
      continue;
    }
    if ((VolumeBytes.Size() < PrefixSize) || (CompareMem(VolumeBytes.Data(), Wanted.Data(), PrefixSize) != 0)) {
      continue;
    }
    UINT8 Dos[Zr::kDosHeaderSize];
    UINT8 Pe[Zr::kPeHeaderSize];
    if (!EFI_ERROR(CheckDefaultLoaderImage(Volume, Dos, Pe)) &&
        (Zr::PeMachine(ByteView(Pe, sizeof(Pe))) == Zr::kMachineX64) &&
        (Zr::PeSubsystem(ByteView(Pe, sizeof(Pe))) == Zr::kSubsystemEfiApplication)) {
      return Volume;
    }
  }
  return nullptr;
}
