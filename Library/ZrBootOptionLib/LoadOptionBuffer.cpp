/** @file
  From a stored option path to a full path and the image bytes.
**/

#include "DefaultLoader.h"
#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/DxeServicesLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Pi/PiFirmwareFile.h>
#include <Protocol/FirmwareVolume2.h>
#include <Protocol/LoadedImage.h>
}

namespace {

using Zr::ByteView;

/// Replaces *Path by NewPath, freeing the old one.
VOID ReplacePath(EFI_DEVICE_PATH_PROTOCOL **Path, EFI_DEVICE_PATH_PROTOCOL *NewPath)
{
  if (*Path != NewPath) {
    FreeAndNull(reinterpret_cast<VOID **>(Path));
    *Path = NewPath;
  }
}

/// Frees the path and reports that nothing loadable was found.
VOID *NothingFound(EFI_DEVICE_PATH_PROTOCOL **Path, UINTN *FileSize)
{
  FreeAndNull(reinterpret_cast<VOID **>(Path));
  *FileSize = 0;
  return nullptr;
}

VOID *ReadByPath(CONST EFI_DEVICE_PATH_PROTOCOL *Path, UINTN *FileSize)
{
  UINT32 AuthenticationStatus = 0;
  return GetFileBufferByFilePath(TRUE, Path, FileSize, &AuthenticationStatus);
}

/// TRUE when the firmware volume on Handle holds the file named by FvFile.
BOOLEAN FvHoldsFile(EFI_HANDLE Handle, const EFI_GUID &FileName)
{
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiFirmwareVolume2ProtocolGuid, reinterpret_cast<VOID **>(&Fv)))) {
    return FALSE;
  }
  UINTN Size = 0;
  EFI_FV_FILETYPE Type = 0;
  EFI_FV_FILE_ATTRIBUTES Attributes = 0;
  UINT32 AuthenticationStatus = 0;
  // A NULL buffer asks for the file's size only.
  return !EFI_ERROR(Fv->ReadFile(Fv, &FileName, nullptr, &Size, &Type, &Attributes, &AuthenticationStatus));
}

/// The FV file node's name; FALSE when the node is too short to hold one.
BOOLEAN FvFileName(Zr::PathNode Node, EFI_GUID *Name)
{
  if (!Node.Is(Zr::kFvFileNode) || (Node.Size() < sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH))) {
    return FALSE;
  }
  CopyMem(Name, Node.Bytes().Data() + OFFSET_OF(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName), sizeof(*Name));
  return TRUE;
}

/// The file node appended to the path of the volume on Handle, when that volume holds the file.
EFI_DEVICE_PATH_PROTOCOL *PathInVolume(EFI_HANDLE Handle, Zr::PathNode Node, const EFI_GUID &Name)
{
  EFI_DEVICE_PATH_PROTOCOL *VolumePath = DevicePathFromHandle(Handle);
  if ((VolumePath == nullptr) || !FvHoldsFile(Handle, Name)) {
    return nullptr;
  }
  return AppendDevicePathNode(VolumePath, Node.Protocol());
}

/// A path of exactly a memory-mapped node, an FV file node and the end.
BOOLEAN IsMemoryMappedFvFilePath(ByteView Path)
{
  Zr::PathNode First = Zr::NodeAt(Path, 0);
  if (!First.Is(Zr::kMemoryMappedNode)) {
    return FALSE;
  }
  Zr::PathNode Second = Zr::NodeAt(Path, First.Size());
  return Second.Is(Zr::kFvFileNode) && Zr::NodeAt(Path, First.Size() + Second.Size()).Is(Zr::kEndEntireNode);
}

/// Tries every USB device matching the short-form node; the first candidate
/// path that yields an image replaces *FilePath.
VOID *ReadThroughUsbNode(EFI_DEVICE_PATH_PROTOCOL **FilePath, UINTN NodeOffset, UINTN *FileSize)
{
  ByteView Path = Zr::PathBytes(*FilePath);
  ByteView Rest = Path.From(NodeOffset + Zr::NodeAt(Path, NodeOffset).Size());
  for (UINTN Attempt = 0; Attempt < 2; Attempt++) {
    UINTN Count = 0;
    Zr::PoolPtr<EFI_HANDLE> Handles(FindUsbDevices(*FilePath, NodeOffset, &Count));
    for (UINTN Index = 0; Index < Count; Index++) {
      EFI_DEVICE_PATH_PROTOCOL *Candidate = AppendDevicePath(
        DevicePathFromHandle(Handles[Index]), reinterpret_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(Rest.Data()));
      if (Candidate == nullptr) {
        continue;
      }
      VOID *Image = GetLoadOptionBuffer(&Candidate, FileSize);
      if (Image != nullptr) {
        ReplacePath(FilePath, Candidate);
        return Image;
      }
    }
    // Only a path that starts with the USB node can be handed to the host
    // controllers to enumerate the device.
    if ((NodeOffset != 0) || EFI_ERROR(ConnectUsbShortFormPath(*FilePath))) {
      break;
    }
  }
  return NothingFound(FilePath, FileSize);
}

}  // namespace

extern "C" BOOLEAN EFIAPI IsUsbDevicePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  return Zr::ContainsNode(Zr::PathBytes(DevicePath), Zr::kUsbNode);
}

extern "C" BOOLEAN EFIAPI IsBbsDevicePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  return Zr::StartsWithNode(Zr::PathBytes(DevicePath), Zr::kBbsNode);
}

extern "C" BOOLEAN EFIAPI IsIpBootOption(CONST ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return FALSE;
  }
  Zr::PathNode Last = Zr::LastNode(Zr::PathBytes(Option->FilePath));
  return Last.Is(Zr::kIpv4Node) || Last.Is(Zr::kIpv6Node);
}

extern "C" EFI_DEVICE_PATH_PROTOCOL *EFIAPI AdjustFvFilePath(EFI_DEVICE_PATH_PROTOCOL **FilePath)
{
  if ((FilePath == nullptr) || (*FilePath == nullptr)) {
    return nullptr;
  }
  ByteView Path = Zr::PathBytes(*FilePath);
  Zr::PathNode FileNode = Zr::NodeAt(Path, Zr::NodeAt(Path, 0).Size());
  EFI_GUID Name;
  if (!FvFileName(FileNode, &Name)) {
    FreeAndNull(reinterpret_cast<VOID **>(FilePath));
    return nullptr;
  }

  EFI_DEVICE_PATH_PROTOCOL *Remaining = *FilePath;
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(gBS->LocateDevicePath(&gEfiFirmwareVolume2ProtocolGuid, &Remaining, &Handle))) {
    if (!FvHoldsFile(Handle, Name)) {
      FreeAndNull(reinterpret_cast<VOID **>(FilePath));
    }
    return *FilePath;
  }

  // The volume that holds this image first, then every other one.
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  EFI_HANDLE Own = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(gImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self)))) {
    Own = Self->DeviceHandle;
    EFI_DEVICE_PATH_PROTOCOL *Resolved = PathInVolume(Own, FileNode, Name);
    if (Resolved != nullptr) {
      ReplacePath(FilePath, Resolved);
      return *FilePath;
    }
  }
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Volumes;
  if (!EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiFirmwareVolume2ProtocolGuid, nullptr, &Count, Volumes.Slot()))) {
    for (UINTN Index = 0; Index < Count; Index++) {
      EFI_DEVICE_PATH_PROTOCOL *Resolved =
        (Volumes[Index] == Own) ? nullptr : PathInVolume(Volumes[Index], FileNode, Name);
      if (Resolved != nullptr) {
        ReplacePath(FilePath, Resolved);
        return *FilePath;
      }
    }
  }
  FreeAndNull(reinterpret_cast<VOID **>(FilePath));
  return nullptr;
}

extern "C" VOID *EFIAPI GetLoadOptionBuffer(EFI_DEVICE_PATH_PROTOCOL **FilePath, UINTN *FileSize)
{
  if ((FilePath == nullptr) || (FileSize == nullptr)) {
    return nullptr;
  }
  *FileSize = 0;
  ByteView Path = Zr::PathBytes(*FilePath);
  if (Path.Empty()) {
    return NothingFound(FilePath, FileSize);
  }
  ConnectDevicePath(*FilePath);

  if (Zr::StartsWithNode(Path, Zr::kHardDriveNode)) {
    EFI_DEVICE_PATH_PROTOCOL *Full = ExpandPartitionPath(*FilePath);
    if (Full == nullptr) {
      return NothingFound(FilePath, FileSize);
    }
    ReplacePath(FilePath, Full);
  } else {
    UINTN Class = Zr::FindNode(Path, Zr::kUsbClassNode);
    UINTN Wwid = Zr::FindNode(Path, Zr::kUsbWwidNode);
    UINTN UsbNode = (Class < Wwid) ? Class : Wwid;
    if (UsbNode != MAX_UINTN) {
      return ReadThroughUsbNode(FilePath, UsbNode, FileSize);
    }
    if (IsMemoryMappedFvFilePath(Path) && (AdjustFvFilePath(FilePath) == nullptr)) {
      return NothingFound(FilePath, FileSize);
    }
  }

  VOID *Image = ReadByPath(*FilePath, FileSize);
  if (Image != nullptr) {
    return Image;
  }
  EFI_HANDLE Volume = FindRemovableMediaHandle(*FilePath);
  if (Volume != nullptr) {
    EFI_DEVICE_PATH_PROTOCOL *Loader = FileDevicePath(Volume, reinterpret_cast<CONST CHAR16 *>(Zr::kDefaultLoaderName));
    if (Loader != nullptr) {
      Image = ReadByPath(Loader, FileSize);
      if (Image != nullptr) {
        ReplacePath(FilePath, Loader);
        return Image;
      }
      FreePool(Loader);
    }
  }
  return NothingFound(FilePath, FileSize);
}
