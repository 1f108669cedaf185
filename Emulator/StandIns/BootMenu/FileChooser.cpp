/** @file
  The platform's file chooser: lists the files of every volume whose
  extension passes the filter (three directory levels deep) in a list menu
  of the dialog service and returns the chosen one.
**/

#include "StandIns.h"
#include <Zr/Pool.h>
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DialogService.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace {

constexpr UINTN kMaxFiles = 32;
constexpr UINTN kMaxDepth = 3;
constexpr UINTN kMaxPath = 160;

struct FoundFile {
  EFI_HANDLE Volume;
  CHAR16 Path[kMaxPath];
  CHAR16 Label[kMaxPath + 8];
};

struct Search {
  ZR_FILE_CHOOSER_FILTER *Filter;
  FoundFile *Files;
  UINTN Count;
};

BOOLEAN ExtensionPasses(CONST CHAR16 *Name, const ZR_FILE_CHOOSER_FILTER &Filter)
{
  CONST CHAR16 *Dot = nullptr;
  for (CONST CHAR16 *At = Name; *At != 0; At++) {
    if (*At == u'.') {
      Dot = At;
    }
  }
  if (Dot == nullptr) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < Filter.Count; Index++) {
    if ((Filter.Extensions[Index] != nullptr) && (StrCmp(Dot + 1, Filter.Extensions[Index]) == 0)) {
      return TRUE;
    }
  }
  return FALSE;
}

VOID Walk(Search &Found, EFI_HANDLE Volume, EFI_FILE_PROTOCOL *Directory, CONST CHAR16 *Prefix, UINTN Depth)
{
  constexpr UINTN kInfoSize = SIZE_OF_EFI_FILE_INFO + kMaxPath * sizeof(CHAR16);
  Zr::PoolPtr<EFI_FILE_INFO> Info(static_cast<EFI_FILE_INFO *>(AllocateZeroPool(kInfoSize)));
  while (Info && (Found.Count < kMaxFiles)) {
    UINTN Size = kInfoSize;
    if (EFI_ERROR(Directory->Read(Directory, &Size, Info.Get())) || (Size == 0)) {
      return;
    }
    if ((StrCmp(Info->FileName, u"."_c16) == 0) || (StrCmp(Info->FileName, u".."_c16) == 0)) {
      continue;
    }
    CHAR16 Path[kMaxPath];
    if (EFI_ERROR(StrCpyS(Path, kMaxPath, Prefix)) || EFI_ERROR(StrCatS(Path, kMaxPath, u"\\"_c16)) ||
        EFI_ERROR(StrCatS(Path, kMaxPath, Info->FileName))) {
      continue;
    }
    if ((Info->Attribute & EFI_FILE_DIRECTORY) != 0) {
      Zr::FileHandle Child;
      if ((Depth + 1 < kMaxDepth) &&
          !EFI_ERROR(Directory->Open(Directory, Child.Slot(), Info->FileName, EFI_FILE_MODE_READ, 0))) {
        Walk(Found, Volume, Child.Get(), Path, Depth + 1);
      }
      continue;
    }
    if (ExtensionPasses(Info->FileName, *Found.Filter)) {
      FoundFile &File = Found.Files[Found.Count++];
      File.Volume = Volume;
      StrCpyS(File.Path, kMaxPath, Path);
    }
  }
}

/// "<label>: <path>", or the path alone on an unlabelled volume.
VOID MakeLabel(FoundFile &File)
{
  File.Label[0] = 0;
  Zr::FileHandle Root(OpenRootDirectory(File.Volume));
  UINTN Size = 0;
  if (Root &&
      (Root->GetInfo(Root.Get(), &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, nullptr) == EFI_BUFFER_TOO_SMALL)) {
    Zr::PoolPtr<CHAR16> Label(static_cast<CHAR16 *>(AllocateZeroPool(Size + sizeof(CHAR16))));
    if (Label && !EFI_ERROR(Root->GetInfo(Root.Get(), &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, Label.Get())) &&
        (Label[0] != 0)) {
      StrnCpyS(File.Label, Zr::CountOf(File.Label), Label.Get(), 8);
      StrCatS(File.Label, Zr::CountOf(File.Label), u": "_c16);
    }
  }
  StrCatS(File.Label, Zr::CountOf(File.Label), File.Path);
}

EFI_STATUS EFIAPI ChooseFile(ZR_FILE_CHOOSER_FILTER *Filter, CHAR16 **FileName, EFI_DEVICE_PATH_PROTOCOL **FilePath)
{
  if ((Filter == nullptr) || (FileName == nullptr) || (FilePath == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Dialogs = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrDialogServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Dialogs)))) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<FoundFile> Files(static_cast<FoundFile *>(AllocateZeroPool(kMaxFiles * sizeof(FoundFile))));
  UINTN VolumeCount = 0;
  Zr::PoolPtr<EFI_HANDLE> Volumes;
  if (!Files || EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &VolumeCount,
                                                  Volumes.Slot()))) {
    return EFI_NOT_FOUND;
  }
  Search Found = {Filter, Files.Get(), 0};
  for (UINTN Index = 0; Index < VolumeCount; Index++) {
    Zr::FileHandle Root(OpenRootDirectory(Volumes[Index]));
    if (Root) {
      Walk(Found, Volumes[Index], Root.Get(), u""_c16, 0);
    }
  }
  if (Found.Count == 0) {
    return EFI_NOT_FOUND;
  }
  ZR_DIALOG_BUTTON_ENTRY Entries[kMaxFiles];
  ZR_DIALOG_BUTTON_ENTRY *List[kMaxFiles + 1] = {};
  for (UINTN Index = 0; Index < Found.Count; Index++) {
    MakeLabel(Files[Index]);
    Entries[Index] = {Files[Index].Label, Index};
    List[Index] = &Entries[Index];
  }
  UINT64 Choice = 0;
  EFI_STATUS Status = Dialogs->ShowListMenu(MutableText(u"Boot from file"_c16), 0, 0, List, 1, 1, 0, &Choice, 0, 0);
  if (EFI_ERROR(Status) || (Choice >= Found.Count)) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  const FoundFile &File = Files[Choice];
  *FilePath = FileDevicePath(File.Volume, File.Path);
  *FileName = static_cast<CHAR16 *>(AllocateCopyPool(StrSize(File.Path), File.Path));
  if ((*FilePath == nullptr) || (*FileName == nullptr)) {
    FreeAndNull(reinterpret_cast<VOID **>(FilePath));
    FreeAndNull(reinterpret_cast<VOID **>(FileName));
    return EFI_OUT_OF_RESOURCES;
  }
  DEBUG((DEBUG_INFO, "ZR-BOOTMENU file chosen \"%s\"\n", File.Label));
  return EFI_SUCCESS;
}

}  // namespace

namespace StandIn {
constinit ZR_FILE_CHOOSER_PROTOCOL gFileChooser = {ChooseFile};
}
