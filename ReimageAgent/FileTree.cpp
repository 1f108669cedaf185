/** @file
  Directory trees on the recovery volumes: the parent directories of a
  manifest file, emptying a volume except its protected paths, and copying
  one volume's tree onto another.
**/

#include <Zr/Pool.h>
#include <Zr/Scopes.h>

#include "RecoveryPaths.h"
#include "ReimageAgent.h"

extern "C" {
#include <Guid/FileInfo.h>
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Recovery {
namespace {

constexpr UINT64 kCreateDirectoryMode = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINTN kInitialInfoSize = SIZE_OF_EFI_FILE_INFO + 256 * sizeof(CHAR16);

BOOLEAN IsSeparator(CHAR16 Character)
{
  return (Character == L'\\') || (Character == L'/');
}

BOOLEAN IsDotEntry(CONST CHAR16 *Name)
{
  return (StrCmp(Name, u"."_c16) == 0) || (StrCmp(Name, u".."_c16) == 0);
}

/// The first failure of a walk that goes on past failed entries.
class FirstFailure {
public:
  VOID Note(EFI_STATUS Status)
  {
    if (EFI_ERROR(Status) && !EFI_ERROR(mStatus)) {
      mStatus = Status;
    }
  }
  EFI_STATUS Status() const { return mStatus; }

private:
  EFI_STATUS mStatus = EFI_SUCCESS;
};

/// The entries of a directory, one EFI_FILE_INFO at a time.
class DirectoryReader {
public:
  explicit DirectoryReader(EFI_FILE_PROTOCOL *Directory) : mDirectory(Directory) {}

  /// EFI_SUCCESS with *Info set, or EFI_SUCCESS with *Info NULL at the end.
  EFI_STATUS Next(EFI_FILE_INFO **Info)
  {
    *Info = nullptr;
    for (;;) {
      if (!mBuffer) {
        mBuffer.Reset(static_cast<UINT8 *>(AllocateZeroPool(mSize)));
        if (!mBuffer) {
          return EFI_OUT_OF_RESOURCES;
        }
      }
      UINTN Size = mSize;
      EFI_STATUS Status = mDirectory->Read(mDirectory, &Size, mBuffer.Get());
      if (Status == EFI_BUFFER_TOO_SMALL) {
        mSize = Size;
        mBuffer.Reset();
        continue;
      }
      if (EFI_ERROR(Status)) {
        return Status;
      }
      if (Size != 0) {
        *Info = reinterpret_cast<EFI_FILE_INFO *>(mBuffer.Get());
      }
      return EFI_SUCCESS;
    }
  }

private:
  EFI_FILE_PROTOCOL *mDirectory;
  Zr::PoolPtr<UINT8> mBuffer;
  UINTN mSize = kInitialInfoSize;
};

EFI_STATUS OpenOrCreateDirectory(EFI_FILE_PROTOCOL *Parent, CONST CHAR16 *Name, Zr::FileHandle *Child)
{
  if (!EFI_ERROR(Parent->Open(Parent, Child->Slot(), MutableText(Name), EFI_FILE_MODE_READ, 0))) {
    return EFI_SUCCESS;
  }
  return Parent->Open(Parent, Child->Slot(), MutableText(Name), kCreateDirectoryMode, EFI_FILE_DIRECTORY);
}

EFI_STATUS CopyFile(EFI_FILE_PROTOCOL *Source, EFI_FILE_PROTOCOL *Destination, CONST CHAR16 *Name)
{
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = 0;
  EFI_STATUS Status = ReadFileToPool(Source, Name, Data.VoidSlot(), &Size, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Size != 0) {
    return WriteFileToVolume(Destination, Name, Data.Get(), Size);
  }
  Zr::FileHandle Empty;
  return Destination->Open(Destination, Empty.Slot(), MutableText(Name), kCreateDirectoryMode, 0);
}

}  // namespace

EFI_STATUS CreateDirectories(CONST CHAR16 *Path, EFI_FILE_PROTOCOL *Directory)
{
  if ((Path == nullptr) || (Directory == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (IsSeparator(Path[0])) {
    Path++;
  }
  CHAR16 Component[kMaxPathComponent + 1];
  UINTN Length = 0;
  for (UINTN Index = 0; Path[Index] != L'\0'; Index++) {
    if (!IsSeparator(Path[Index])) {
      if (Length == kMaxPathComponent) {
        return EFI_INVALID_PARAMETER;
      }
      Component[Length++] = Path[Index];
      continue;
    }
    Component[Length] = L'\0';
    Zr::FileHandle Child;
    EFI_STATUS Status = OpenOrCreateDirectory(Directory, Component, &Child);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    return CreateDirectories(Path + Index + 1, Child.Get());
  }
  // What is left is the file name.
  return EFI_SUCCESS;
}

EFI_STATUS DeleteTree(EFI_FILE_PROTOCOL *Directory, CONST CHAR16 *Prefix, CONST char16_t *CONST *List, UINTN Count)
{
  if (Directory == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // An entry whose path cannot be built is left in place (it may be
  // protected), and then the tree is not known to be empty.
  FirstFailure Result;
  DirectoryReader Reader(Directory);
  for (;;) {
    EFI_FILE_INFO *Info = nullptr;
    EFI_STATUS Status = Reader.Next(&Info);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (Info == nullptr) {
      return Result.Status();
    }
    if (IsDotEntry(Info->FileName)) {
      continue;
    }
    UINTN Capacity = JoinedPathCapacity(Prefix, Info->FileName);
    Zr::PoolPtr<CHAR16> Path = Zr::AllocateZeroed<CHAR16>(Capacity);
    if (!Path) {
      Result.Note(EFI_OUT_OF_RESOURCES);
      continue;
    }
    Status = JoinPathInto(Prefix, Info->FileName, TRUE, Path.Get(), Capacity);
    if (EFI_ERROR(Status)) {
      Result.Note(Status);
      continue;
    }
    EFI_FILE_PROTOCOL *Entry = nullptr;
    if (EFI_ERROR(Directory->Open(Directory, &Entry, Info->FileName, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
      continue;
    }
    if ((Info->Attribute & EFI_FILE_DIRECTORY) != 0) {
      Result.Note(DeleteTree(Entry, Path.Get(), List, Count));
    }
    if (IsProtectedPath(Path.Get(), List, Count)) {
      Entry->Close(Entry);
    } else {
      // Delete closes the handle, also when it fails (a directory that keeps protected files).
      Entry->Delete(Entry);
    }
  }
}

EFI_STATUS CopyTree(EFI_FILE_PROTOCOL *Source, EFI_FILE_PROTOCOL *Destination)
{
  if ((Source == nullptr) || (Destination == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  FirstFailure Result;
  DirectoryReader Reader(Source);
  for (;;) {
    EFI_FILE_INFO *Info = nullptr;
    EFI_STATUS Status = Reader.Next(&Info);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    if (Info == nullptr) {
      return Result.Status();
    }
    if (IsDotEntry(Info->FileName)) {
      continue;
    }
    if ((Info->Attribute & EFI_FILE_DIRECTORY) == 0) {
      Result.Note(CopyFile(Source, Destination, Info->FileName));
      continue;
    }
    Zr::FileHandle From;
    Zr::FileHandle To;
    Status = Source->Open(Source, From.Slot(), Info->FileName, EFI_FILE_MODE_READ, 0);
    if (!EFI_ERROR(Status)) {
      Status = Destination->Open(Destination, To.Slot(), Info->FileName, kCreateDirectoryMode, EFI_FILE_DIRECTORY);
    }
    Result.Note(EFI_ERROR(Status) ? Status : CopyTree(From.Get(), To.Get()));
  }
}

}  // namespace Recovery
