/** @file
  The RAM-disk file system of the diagnostics run on the emulated board.

  Started with the load options " <MiB>" (the disk's capacity), the driver
  puts a driver binding on its own image handle; connecting that handle
  installs a Simple File System over a tree of files in memory, with a
  device path, so that images loaded from it know their device. Unloading
  the image frees every file.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <Guid/FileSystemInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace {

constexpr UINTN kNameChars = 128;  // with the terminator
constexpr UINT64 kMiB = 1024 * 1024;
constexpr UINT64 kMaxMiB = 1024;
constexpr UINT64 kEndOfFile = MAX_UINT64;
constexpr char16_t kLabel[] = u"DIAGRAM";

struct Node {
  CHAR16 Name[kNameChars];
  BOOLEAN Directory;
  UINT8 *Data;
  UINTN Size;
  Node *Parent;
  Node *Children;
  Node *Next;
  UINTN Opened;
  EFI_TIME Created;
};

struct VendorPath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};

struct Volume {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Fs;  ///< first, so This is the whole record
  VendorPath Path;
  Node Root;
  UINT64 Capacity;
  UINT64 Used;
};

struct OpenFile {
  EFI_FILE_PROTOCOL File;  ///< first, so This is the whole record
  Volume *Disk;
  Node *Target;
  UINT64 Position;
  BOOLEAN Writable;
  Node *Cursor;  ///< next directory entry to read
};

constinit EFI_HANDLE gImage = nullptr;
constinit UINT64 gCapacity = 0;
constinit Volume *gVolume = nullptr;

OpenFile *Of(EFI_FILE_PROTOCOL *This)
{
  return reinterpret_cast<OpenFile *>(This);
}

CHAR16 Folded(CHAR16 C)
{
  return ((C >= u'a') && (C <= u'z')) ? static_cast<CHAR16>(C - u'a' + u'A') : C;
}

/// FAT-like names: compared without regard to ASCII case.
BOOLEAN SameName(const CHAR16 *Left, const CHAR16 *Right, UINTN RightLength)
{
  UINTN Index = 0;
  for (; Index < RightLength; Index++) {
    if ((Left[Index] == 0) || (Folded(Left[Index]) != Folded(Right[Index]))) {
      return FALSE;
    }
  }
  return Left[Index] == 0;
}

Node *FindChild(Node *Directory, const CHAR16 *Name, UINTN Length)
{
  for (Node *Child = Directory->Children; Child != nullptr; Child = Child->Next) {
    if (SameName(Child->Name, Name, Length)) {
      return Child;
    }
  }
  return nullptr;
}

VOID FreeTree(Volume *Disk, Node *Item)
{
  while (Item->Children != nullptr) {
    Node *Child = Item->Children;
    Item->Children = Child->Next;
    FreeTree(Disk, Child);
    FreePool(Child);
  }
  if (Item->Data != nullptr) {
    Disk->Used -= Item->Size;
    FreePool(Item->Data);
    Item->Data = nullptr;
  }
}

UINTN InfoSize(const Node *Item)
{
  return SIZE_OF_EFI_FILE_INFO + StrSize(Item->Name);
}

VOID FillInfo(const Node *Item, EFI_FILE_INFO *Info)
{
  ZeroMem(Info, InfoSize(Item));
  Info->Size = InfoSize(Item);
  Info->FileSize = Item->Size;
  Info->PhysicalSize = Item->Size;
  Info->CreateTime = Item->Created;
  Info->LastAccessTime = Item->Created;
  Info->ModificationTime = Item->Created;
  Info->Attribute = Item->Directory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE;
  CopyMem(Info->FileName, Item->Name, StrSize(Item->Name));
}

EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName, UINT64 OpenMode,
                           UINT64 Attributes);

EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL *This)
{
  OpenFile *Handle = Of(This);
  Handle->Target->Opened--;
  FreePool(Handle);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL *This)
{
  OpenFile *Handle = Of(This);
  Node *Item = Handle->Target;
  // The root, a file open elsewhere or a folder with files stays.
  if (!Handle->Writable || (Item->Parent == nullptr) || (Item->Opened > 1) || (Item->Children != nullptr)) {
    FileClose(This);
    return EFI_WARN_DELETE_FAILURE;
  }
  Node **Link = &Item->Parent->Children;
  while (*Link != Item) {
    Link = &(*Link)->Next;
  }
  *Link = Item->Next;
  Volume *Disk = Handle->Disk;
  FreePool(Handle);
  FreeTree(Disk, Item);
  FreePool(Item);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer)
{
  OpenFile *Handle = Of(This);
  if ((BufferSize == nullptr) || ((Buffer == nullptr) && (*BufferSize != 0))) {
    return EFI_INVALID_PARAMETER;
  }
  Node *Item = Handle->Target;
  if (Item->Directory) {
    if (Handle->Cursor == nullptr) {
      *BufferSize = 0;
      return EFI_SUCCESS;
    }
    UINTN Need = InfoSize(Handle->Cursor);
    if (*BufferSize < Need) {
      *BufferSize = Need;
      return EFI_BUFFER_TOO_SMALL;
    }
    FillInfo(Handle->Cursor, static_cast<EFI_FILE_INFO *>(Buffer));
    *BufferSize = Need;
    Handle->Cursor = Handle->Cursor->Next;
    return EFI_SUCCESS;
  }
  if (Handle->Position > Item->Size) {
    return EFI_DEVICE_ERROR;
  }
  UINTN Count = MIN(*BufferSize, Item->Size - static_cast<UINTN>(Handle->Position));
  CopyMem(Buffer, Item->Data + Handle->Position, Count);
  Handle->Position += Count;
  *BufferSize = Count;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer)
{
  OpenFile *Handle = Of(This);
  if ((BufferSize == nullptr) || ((Buffer == nullptr) && (*BufferSize != 0))) {
    return EFI_INVALID_PARAMETER;
  }
  Node *Item = Handle->Target;
  if (Item->Directory) {
    return EFI_UNSUPPORTED;
  }
  if (!Handle->Writable) {
    return EFI_ACCESS_DENIED;
  }
  Volume *Disk = Handle->Disk;
  UINT64 Start = Handle->Position;
  if ((Start > Disk->Capacity) || (*BufferSize > Disk->Capacity - Start)) {
    *BufferSize = 0;
    return EFI_VOLUME_FULL;
  }
  UINTN End = static_cast<UINTN>(Start + *BufferSize);
  if (End > Item->Size) {
    UINTN Growth = End - Item->Size;
    if (Growth > Disk->Capacity - Disk->Used) {
      *BufferSize = 0;
      return EFI_VOLUME_FULL;
    }
    auto *Bigger = static_cast<UINT8 *>(ReallocatePool(Item->Size, End, Item->Data));
    if (Bigger == nullptr) {
      *BufferSize = 0;
      return EFI_VOLUME_FULL;
    }
    ZeroMem(Bigger + Item->Size, Growth);  // a gap after a seek past the end reads as zeros
    Item->Data = Bigger;
    Item->Size = End;
    Disk->Used += Growth;
  }
  CopyMem(Item->Data + Start, Buffer, *BufferSize);
  Handle->Position = End;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position)
{
  OpenFile *Handle = Of(This);
  if (Position == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Handle->Target->Directory) {
    return EFI_UNSUPPORTED;
  }
  *Position = Handle->Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position)
{
  OpenFile *Handle = Of(This);
  if (Handle->Target->Directory) {
    if (Position != 0) {
      return EFI_UNSUPPORTED;
    }
    Handle->Cursor = Handle->Target->Children;
    return EFI_SUCCESS;
  }
  Handle->Position = (Position == kEndOfFile) ? Handle->Target->Size : Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *Type, UINTN *BufferSize, VOID *Buffer)
{
  OpenFile *Handle = Of(This);
  if ((Type == nullptr) || (BufferSize == nullptr) || ((Buffer == nullptr) && (*BufferSize != 0))) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Need = 0;
  if (CompareGuid(Type, &gEfiFileInfoGuid)) {
    Need = InfoSize(Handle->Target);
    if (*BufferSize >= Need) {
      FillInfo(Handle->Target, static_cast<EFI_FILE_INFO *>(Buffer));
    }
  } else if (CompareGuid(Type, &gEfiFileSystemInfoGuid)) {
    Need = SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof(kLabel);
    if (*BufferSize >= Need) {
      auto *Info = static_cast<EFI_FILE_SYSTEM_INFO *>(Buffer);
      ZeroMem(Info, Need);
      Info->Size = Need;
      Info->VolumeSize = Handle->Disk->Capacity;
      Info->FreeSpace = Handle->Disk->Capacity - Handle->Disk->Used;
      Info->BlockSize = 512;
      CopyMem(Info->VolumeLabel, kLabel, sizeof(kLabel));
    }
  } else if (CompareGuid(Type, &gEfiFileSystemVolumeLabelInfoIdGuid)) {
    Need = sizeof(kLabel);
    if (*BufferSize >= Need) {
      CopyMem(Buffer, kLabel, sizeof(kLabel));
    }
  } else {
    return EFI_UNSUPPORTED;
  }
  BOOLEAN Fits = *BufferSize >= Need;
  *BufferSize = Need;
  return Fits ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
}

EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL *, EFI_GUID *, UINTN, VOID *)
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL *)
{
  return EFI_SUCCESS;
}

EFI_STATUS NewHandle(Volume *Disk, Node *Target, BOOLEAN Writable, EFI_FILE_PROTOCOL **Out)
{
  auto *Handle = static_cast<OpenFile *>(AllocateZeroPool(sizeof(OpenFile)));
  if (Handle == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Handle->File = {EFI_FILE_PROTOCOL_REVISION,
                  FileOpen,
                  FileClose,
                  FileDelete,
                  FileRead,
                  FileWrite,
                  FileGetPosition,
                  FileSetPosition,
                  FileGetInfo,
                  FileSetInfo,
                  FileFlush};
  Handle->Disk = Disk;
  Handle->Target = Target;
  Handle->Writable = Writable;
  Handle->Cursor = Target->Children;
  Target->Opened++;
  *Out = &Handle->File;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewFile, CHAR16 *FileName, UINT64 OpenMode,
                           UINT64 Attributes)
{
  if ((NewFile == nullptr) || (FileName == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  constexpr UINT64 kRead = EFI_FILE_MODE_READ;
  constexpr UINT64 kWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  constexpr UINT64 kCreate = kWrite | EFI_FILE_MODE_CREATE;
  if ((OpenMode != kRead) && (OpenMode != kWrite) && (OpenMode != kCreate)) {
    return EFI_INVALID_PARAMETER;
  }
  OpenFile *From = Of(This);
  Volume *Disk = From->Disk;
  Node *At = From->Target->Directory ? From->Target : From->Target->Parent;
  const CHAR16 *Rest = FileName;
  if (*Rest == u'\\') {
    At = &Disk->Root;
  }
  for (;;) {
    while (*Rest == u'\\') {
      Rest++;
    }
    if (*Rest == 0) {
      break;
    }
    UINTN Length = 0;
    while ((Rest[Length] != 0) && (Rest[Length] != u'\\')) {
      Length++;
    }
    BOOLEAN Last = Rest[Length] == 0;
    if ((Length == 1) && (Rest[0] == u'.')) {
      // stays
    } else if ((Length == 2) && (Rest[0] == u'.') && (Rest[1] == u'.')) {
      if (At->Parent != nullptr) {
        At = At->Parent;
      }
    } else {
      if (!At->Directory) {
        return EFI_NOT_FOUND;
      }
      Node *Child = FindChild(At, Rest, Length);
      if (Child == nullptr) {
        if (!Last || (OpenMode != kCreate)) {
          return EFI_NOT_FOUND;
        }
        if (Length >= kNameChars) {
          return EFI_INVALID_PARAMETER;
        }
        for (UINTN Index = 0; Index < Length; Index++) {
          if ((Rest[Index] < 0x20) || (Rest[Index] == u'/') || (Rest[Index] == u':') || (Rest[Index] == u'*') ||
              (Rest[Index] == u'?') || (Rest[Index] == u'"') || (Rest[Index] == u'<') || (Rest[Index] == u'>') ||
              (Rest[Index] == u'|')) {
            return EFI_INVALID_PARAMETER;
          }
        }
        Child = static_cast<Node *>(AllocateZeroPool(sizeof(Node)));
        if (Child == nullptr) {
          return EFI_OUT_OF_RESOURCES;
        }
        CopyMem(Child->Name, Rest, Length * sizeof(CHAR16));
        Child->Directory = (Attributes & EFI_FILE_DIRECTORY) != 0;
        Child->Parent = At;
        gRT->GetTime(&Child->Created, nullptr);
        // New entries go last, so that a listing shows them in creation order.
        Node **Link = &At->Children;
        while (*Link != nullptr) {
          Link = &(*Link)->Next;
        }
        *Link = Child;
      }
      At = Child;
    }
    Rest += Length;
  }
  return NewHandle(Disk, At, OpenMode != kRead, NewFile);
}

EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root)
{
  if ((This == nullptr) || (Root == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Disk = reinterpret_cast<Volume *>(This);
  return NewHandle(Disk, &Disk->Root, TRUE, Root);
}

// ---------------------------------------------------------------- driver

EFI_STATUS EFIAPI BindingSupported(EFI_DRIVER_BINDING_PROTOCOL *, EFI_HANDLE Controller, EFI_DEVICE_PATH_PROTOCOL *)
{
  // The disk lives on this driver's own image handle, once.
  return ((Controller == gImage) && (gVolume == nullptr)) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BindingStart(EFI_DRIVER_BINDING_PROTOCOL *, EFI_HANDLE Controller, EFI_DEVICE_PATH_PROTOCOL *)
{
  if ((Controller != gImage) || (gVolume != nullptr)) {
    return EFI_UNSUPPORTED;
  }
  auto *Disk = static_cast<Volume *>(AllocateZeroPool(sizeof(Volume)));
  if (Disk == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Disk->Fs = {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, OpenVolume};
  Disk->Path.Vendor.Header.Type = HARDWARE_DEVICE_PATH;
  Disk->Path.Vendor.Header.SubType = HW_VENDOR_DP;
  SetDevicePathNodeLength(&Disk->Path.Vendor.Header, sizeof(Disk->Path.Vendor));
  CopyGuid(&Disk->Path.Vendor.Guid, &gZrRamDiskFsDriverFileGuid);
  SetDevicePathEndNode(&Disk->Path.End);
  Disk->Root.Directory = TRUE;
  gRT->GetTime(&Disk->Root.Created, nullptr);
  Disk->Capacity = gCapacity;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(&Controller, &gEfiSimpleFileSystemProtocolGuid, &Disk->Fs,
                                                             &gEfiDevicePathProtocolGuid, &Disk->Path, nullptr);
  if (EFI_ERROR(Status)) {
    FreePool(Disk);
    return Status;
  }
  gVolume = Disk;
  DEBUG((DEBUG_INFO, "ZR-RAMFS volume of %lu MiB\n", gCapacity / kMiB));
  return EFI_SUCCESS;
}

EFI_STATUS StopVolume()
{
  if (gVolume == nullptr) {
    return EFI_SUCCESS;
  }
  EFI_STATUS Status = gBS->UninstallMultipleProtocolInterfaces(gImage, &gEfiSimpleFileSystemProtocolGuid, &gVolume->Fs,
                                                               &gEfiDevicePathProtocolGuid, &gVolume->Path, nullptr);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  FreeTree(gVolume, &gVolume->Root);
  FreePool(gVolume);
  gVolume = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BindingStop(EFI_DRIVER_BINDING_PROTOCOL *, EFI_HANDLE Controller, UINTN, EFI_HANDLE *)
{
  return (Controller == gImage) ? StopVolume() : EFI_UNSUPPORTED;
}

constinit EFI_DRIVER_BINDING_PROTOCOL gBinding = {BindingSupported, BindingStart, BindingStop, 0x10, nullptr, nullptr};

EFI_STATUS EFIAPI UnloadDriver(EFI_HANDLE Image)
{
  EFI_STATUS Status = StopVolume();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return gBS->UninstallProtocolInterface(Image, &gEfiDriverBindingProtocolGuid, &gBinding);
}

/// " 100": the capacity in MiB, 1 to 1024.
BOOLEAN ParseCapacity(const CHAR16 *Options, UINTN Size, UINT64 *Bytes)
{
  UINT64 Value = 0;
  BOOLEAN Digit = FALSE;
  for (UINTN Index = 0; (Index < Size / sizeof(CHAR16)) && (Options[Index] != 0); Index++) {
    CHAR16 C = Options[Index];
    if ((C == u' ') && !Digit) {
      continue;
    }
    if ((C < u'0') || (C > u'9')) {
      return FALSE;
    }
    Value = Value * 10 + (C - u'0');
    Digit = TRUE;
    if (Value > kMaxMiB) {
      return FALSE;
    }
  }
  *Bytes = Value * kMiB;
  return Digit && (Value != 0);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RamDiskFsEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  EFI_STATUS Status = gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Only a caller that names the capacity wants a disk: not the dispatcher.
  if ((Self->LoadOptions == nullptr) ||
      !ParseCapacity(static_cast<const CHAR16 *>(Self->LoadOptions), Self->LoadOptionsSize, &gCapacity)) {
    return EFI_ABORTED;
  }
  gImage = ImageHandle;
  gBinding.ImageHandle = ImageHandle;
  gBinding.DriverBindingHandle = ImageHandle;
  Self->Unload = UnloadDriver;
  return gBS->InstallProtocolInterface(&gBinding.DriverBindingHandle, &gEfiDriverBindingProtocolGuid,
                                       EFI_NATIVE_INTERFACE, &gBinding);
}
