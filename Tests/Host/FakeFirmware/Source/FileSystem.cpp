/** @file
  In-memory volumes and the file protocol over them.
**/

#include "Services.h"

#include <cstring>

#include <FakeFirmware/FileSystem.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <Guid/FileSystemInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>
}

namespace Zr::Host {
namespace {

// Keeps volumes as trees of nodes in memory and serves them through the UEFI file protocols.
// OpenVolume finds the volume behind a protocol pointer and returns a handle on its root; FileOpen
// resolves paths from there with Lookup and makes further handles. A handle has its own mode and
// position, while data and attributes live in the node, so two handles on one file see each
// other's writes. The protocol calls go through Fw().Enter before they check their pointers, which
// counts them and may inject a failure. PutFile, File and Exists let a test reach the same tree
// without handles.
constexpr UINT64 kVolumeBytes = 64ull * 1024 * 1024;
// ALIGN_VALUE rounds up with a bit mask, so this must stay a power of two. Data is charged in
// whole blocks: 513 bytes take 1024.
constexpr UINT32 kBlockSize = 512;

struct OpenFile {
  EFI_FILE_PROTOCOL Protocol;  // first, so This is the open file
  FakeVolume *Volume;
  FakeVolume::Node *Target;
  // The mode FileOpen accepted. FileWrite, FileFlush and the file branch of FileSetInfo look for
  // the write bit here, not in the node.
  UINT64 Mode;
  // A byte offset for a file, but the index of the next child to list for a directory.
  UINT64 Position;
};

OpenFile &Of(EFI_FILE_PROTOCOL *This)
{
  return *reinterpret_cast<OpenFile *>(This);
}

// Folds the ASCII letters only, so names that differ in the case of an accented letter stay
// different.
char16_t Fold(char16_t Char)
{
  return ((Char >= u'a') && (Char <= u'z')) ? static_cast<char16_t>(Char - u'a' + u'A') : Char;
}

BOOLEAN SameName(std::u16string_view A, std::u16string_view B)
{
  if (A.size() != B.size()) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < A.size(); Index++) {
    if (Fold(A[Index]) != Fold(B[Index])) {
      return FALSE;
    }
  }
  return TRUE;
}

// Looks one level down, ignoring ASCII case, and returns null when no entry matches. The directory
// keeps ownership of the node.
FakeVolume::Node *Child(FakeVolume::Node &Directory, std::u16string_view Name)
{
  for (auto &Entry : Directory.Children) {
    if (SameName(Entry->Name, Name)) {
      return Entry.get();
    }
  }
  return nullptr;
}

// Declared ahead because FileOpen makes handles with it, while its body needs the address of
// FileOpen.
EFI_FILE_PROTOCOL *NewOpenFile(FakeVolume &Volume, FakeVolume::Node &Target, UINT64 Mode);

std::string DetailOf(OpenFile &File)
{
  return Utf8(File.Volume->PathOf(*File.Target));
}

EFI_TIME TimeStamp()
{
  return Fw().TimeBase();
}

// Ends a handle. The set holds the address of a member of File, so the entry has to go before the
// memory does, and the caller must not touch File afterwards.
VOID Forget(OpenFile *File)
{
  File->Volume->OpenHandles().erase(&File->Protocol);
  delete File;
}

/// Fills an EFI_FILE_INFO for Target into Buffer when it fits.
EFI_STATUS FileInfoOf(const FakeVolume::Node &Target, UINTN *BufferSize, VOID *Buffer)
{
  // The name is stored with its terminator: for "A.TXT" that adds (5 + 1) * 2 = 12 bytes to the
  // fixed part.
  UINTN Needed = SIZE_OF_EFI_FILE_INFO + (Target.Name.size() + 1) * sizeof(CHAR16);
  // The size is tested before the pointer, so a caller may pass size 0 with a null buffer to learn
  // how much to allocate. A null buffer is an error only once the size would do.
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Info = static_cast<EFI_FILE_INFO *>(Buffer);
  memset(Info, 0, Needed);
  Info->Size = Needed;
  Info->FileSize = Target.Directory ? 0 : Target.Data.size();
  Info->PhysicalSize = ALIGN_VALUE(Info->FileSize, kBlockSize);
  Info->CreateTime = TimeStamp();
  Info->LastAccessTime = Info->CreateTime;
  Info->ModificationTime = Info->CreateTime;
  // The directory and archive bits are derived from the node's kind, not read from its stored
  // attributes. FileSetInfo strips both before it stores.
  Info->Attribute = Target.Attribute | (Target.Directory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE);
  memcpy(Info->FileName, Target.Name.c_str(), (Target.Name.size() + 1) * sizeof(CHAR16));
  *BufferSize = Needed;
  return EFI_SUCCESS;
}

// Adds up file data in whole blocks through all levels below Directory. Names and the directories
// themselves cost nothing, so a volume of empty folders counts as 0 bytes used.
UINT64 UsedBytes(const FakeVolume::Node &Directory)
{
  UINT64 Used = 0;
  for (const auto &Entry : Directory.Children) {
    Used += Entry->Directory ? UsedBytes(*Entry) : ALIGN_VALUE(Entry->Data.size(), kBlockSize);
  }
  return Used;
}

EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName, UINT64 OpenMode,
                           UINT64 Attributes)
{
  OpenFile &From = Of(This);
  EFI_STATUS Status = Fw().Enter("File.Open", Utf8(Text(FileName)));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((NewHandle == nullptr) || (FileName == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *NewHandle = nullptr;
  constexpr UINT64 Read = EFI_FILE_MODE_READ;
  constexpr UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  constexpr UINT64 Create = ReadWrite | EFI_FILE_MODE_CREATE;
  // Write without read and create without write are refused; just these three combinations pass.
  if ((OpenMode != Read) && (OpenMode != ReadWrite) && (OpenMode != Create)) {
    return EFI_INVALID_PARAMETER;
  }
  // A relative path starts at the handle's directory. For a file handle that is the directory
  // holding the file; the root is a directory, so a file has a parent to go to.
  FakeVolume::Node &Start = From.Target->Directory ? *From.Target : *From.Target->Parent;
  std::u16string Leaf;
  FakeVolume::Node *Found = From.Volume->Lookup(Start, Text(FileName), FALSE, &Leaf);
  if (Found == nullptr) {
    if (OpenMode != Create) {
      return EFI_NOT_FOUND;
    }
    // Only the last component may be new.
    std::u16string Path = Text(FileName);
    UINTN Split = Path.find_last_of(u'\\');
    // Finds the directory for the new entry. "new.txt" has no separator and goes into Start;
    // "\new.txt" splits at 0, where length 1 keeps the backslash and so means the root;
    // "a\new.txt" looks up "a". A missing directory is not created here, and the open ends in not
    // found.
    FakeVolume::Node *Parent = (Split == std::u16string::npos)
                                 ? &Start
                                 : From.Volume->Lookup(Start, Path.substr(0, (Split == 0) ? 1 : Split), FALSE, &Leaf);
    if ((Parent == nullptr) || !Parent->Directory) {
      return EFI_NOT_FOUND;
    }
    auto Created = std::make_unique<FakeVolume::Node>();
    // Without a separator Split is npos, and npos + 1 wraps to 0, which takes the whole path as
    // the name.
    Created->Name = Path.substr(Split + 1);
    Created->Directory = (Attributes & EFI_FILE_DIRECTORY) != 0;
    Created->Attribute = Attributes & ~static_cast<UINT64>(EFI_FILE_DIRECTORY);
    Created->Parent = Parent;
    // Taken before the move below, which leaves Created empty. The node itself stays where it is
    // on the heap.
    Found = Created.get();
    Parent->Children.push_back(std::move(Created));
  } else if (((OpenMode & EFI_FILE_MODE_WRITE) != 0) && ((Found->Attribute & EFI_FILE_READ_ONLY) != 0)) {
    // Applies to entries that were already there. The open that creates a read-only file still
    // gets a writable handle and can fill it.
    return EFI_ACCESS_DENIED;
  }
  *NewHandle = NewOpenFile(*From.Volume, *Found, OpenMode);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL *This)
{
  OpenFile *File = &Of(This);
  // The path comes from the node through the handle, so this has to run before Forget. The status
  // is dropped: an injected failure is counted but the handle still closes.
  Fw().Enter("File.Close", DetailOf(*File));
  Forget(File);
  return EFI_SUCCESS;
}

// Removes the node if it is neither the root nor a directory with entries. The handle is closed
// whatever happens, and a refusal, an injected one included, comes back as the delete warning,
// which EFI_ERROR does not treat as an error.
EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL *This)
{
  OpenFile *File = &Of(This);
  EFI_STATUS Status = Fw().Enter("File.Delete", DetailOf(*File));
  FakeVolume::Node *Target = File->Target;
  BOOLEAN Deleted = FALSE;
  if (!EFI_ERROR(Status) && (Target->Parent != nullptr) && (Target->Children.empty())) {
    auto &Siblings = Target->Parent->Children;
    for (auto Entry = Siblings.begin(); Entry != Siblings.end(); ++Entry) {
      if (Entry->get() == Target) {
        // A directory read under way goes on with the next entry, as on FAT.
        UINT64 Index = static_cast<UINT64>(Entry - Siblings.begin());
        for (EFI_FILE_PROTOCOL *Handle : File->Volume->OpenHandles()) {
          OpenFile &Reader = Of(Handle);
          // With A, B, C and a reader at position 2, deleting A moves C to index 1, so the
          // position drops to 1 and C is still listed. A reader standing exactly on the deleted
          // index needs no change, as the next entry slides into its place.
          if ((Reader.Target == Target->Parent) && (Reader.Position > Index)) {
            Reader.Position--;
          }
        }
        // The node is set aside instead of destroyed, because other open handles may still point
        // to it.
        File->Volume->Graveyard().push_back(std::move(*Entry));
        Siblings.erase(Entry);
        Deleted = TRUE;
        // The erase has invalidated the iterator, so the loop must not go on.
        break;
      }
    }
  }
  Forget(File);
  return Deleted ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.Read", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (File.Target->Directory) {
    // Past the last entry a directory read succeeds with size 0, which is how the caller sees the
    // end of the listing.
    if (File.Position >= File.Target->Children.size()) {
      *BufferSize = 0;
      return EFI_SUCCESS;
    }
    Status = FileInfoOf(*File.Target->Children[File.Position], BufferSize, Buffer);
    // The position moves on only when the entry was delivered. After a too-small buffer the retry
    // gets the same entry again.
    if (!EFI_ERROR(Status)) {
      File.Position++;
    }
    return Status;
  }
  const auto &Data = File.Target->Data;
  // Standing exactly at the end is allowed and reads 0 bytes; only a position beyond the end is an
  // error.
  if (File.Position > Data.size()) {
    return EFI_DEVICE_ERROR;
  }
  // A read near the end is cut short: 4 bytes asked for at position 8 of a 10-byte file give 2,
  // and the caller learns that through BufferSize.
  UINTN Count = std::min<UINTN>(*BufferSize, Data.size() - File.Position);
  if ((Count != 0) && (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Count != 0) {
    memcpy(Buffer, Data.data() + File.Position, Count);
  }
  File.Position += Count;
  *BufferSize = Count;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.Write", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((BufferSize == nullptr) || ((*BufferSize != 0) && (Buffer == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }
  if (File.Target->Directory) {
    return EFI_UNSUPPORTED;
  }
  if ((File.Mode & EFI_FILE_MODE_WRITE) == 0) {
    return EFI_ACCESS_DENIED;
  }
  // Checked before the data is touched, so a full volume leaves both the file and the position as
  // they were.
  if (UsedBytes(File.Volume->Root()) + *BufferSize > kVolumeBytes) {
    return EFI_VOLUME_FULL;
  }
  auto &Data = File.Target->Data;
  // Grows the file only if the write ends beyond it. Writing 4 bytes at position 16 of a 10-byte
  // file resizes it to 20, and bytes 10 to 15 become zero.
  if (File.Position + *BufferSize > Data.size()) {
    Data.resize(File.Position + *BufferSize);
  }
  if (*BufferSize != 0) {
    memcpy(Data.data() + File.Position, Buffer, *BufferSize);
  }
  File.Position += *BufferSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.GetPosition", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Position == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // A directory's position is a child index, not a byte offset, so it is not given out.
  if (File.Target->Directory) {
    return EFI_UNSUPPORTED;
  }
  *Position = File.Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.SetPosition", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (File.Target->Directory) {
    // A directory can only be rewound, which starts its listing again from the first entry.
    if (Position != 0) {
      return EFI_UNSUPPORTED;
    }
    File.Position = 0;
    return EFI_SUCCESS;
  }
  // The largest value means the end of the file, which is how a caller appends. Other values are
  // taken unchecked: beyond the end a read fails, while a write fills the gap.
  File.Position = (Position == MAX_UINT64) ? File.Target->Data.size() : Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InfoType, UINTN *BufferSize, VOID *Buffer)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.GetInfo", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((InfoType == nullptr) || (BufferSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (SameGuid(*InfoType, gEfiFileInfoGuid)) {
    return FileInfoOf(*File.Target, BufferSize, Buffer);
  }
  const std::u16string &Label = File.Volume->Label();
  // Used by both label queries below and includes the terminator: "ESP" takes (3 + 1) * 2 = 8
  // bytes.
  UINTN LabelBytes = (Label.size() + 1) * sizeof(CHAR16);
  if (SameGuid(*InfoType, gEfiFileSystemInfoGuid)) {
    UINTN Needed = SIZE_OF_EFI_FILE_SYSTEM_INFO + LabelBytes;
    if (*BufferSize < Needed) {
      *BufferSize = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    if (Buffer == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    auto *Info = static_cast<EFI_FILE_SYSTEM_INFO *>(Buffer);
    Info->Size = Needed;
    Info->ReadOnly = FALSE;
    Info->VolumeSize = kVolumeBytes;
    Info->FreeSpace = kVolumeBytes - UsedBytes(File.Volume->Root());
    Info->BlockSize = kBlockSize;
    memcpy(Info->VolumeLabel, Label.c_str(), LabelBytes);
    *BufferSize = Needed;
    return EFI_SUCCESS;
  }
  if (SameGuid(*InfoType, gEfiFileSystemVolumeLabelInfoIdGuid)) {
    UINTN Needed = SIZE_OF_EFI_FILE_SYSTEM_VOLUME_LABEL + LabelBytes;
    if (*BufferSize < Needed) {
      *BufferSize = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    if (Buffer == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    memcpy(static_cast<EFI_FILE_SYSTEM_VOLUME_LABEL *>(Buffer)->VolumeLabel, Label.c_str(), LabelBytes);
    *BufferSize = Needed;
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InfoType, UINTN BufferSize, VOID *Buffer)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.SetInfo", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((InfoType == nullptr) || (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (SameGuid(*InfoType, gEfiFileInfoGuid)) {
    // The fixed part and at least one character must be present, or the name read below would lie
    // outside the buffer.
    if (BufferSize < SIZE_OF_EFI_FILE_INFO + sizeof(CHAR16)) {
      return EFI_BAD_BUFFER_SIZE;
    }
    auto *Info = static_cast<EFI_FILE_INFO *>(Buffer);
    // The name is read only as far as BufferSize reaches and compared without regard to ASCII
    // case. The root is exempt, so any name is accepted for it.
    if (!SameName(Text(Info->FileName, (BufferSize - SIZE_OF_EFI_FILE_INFO) / sizeof(CHAR16)), File.Target->Name) &&
        (File.Target->Parent != nullptr)) {
      return EFI_UNSUPPORTED;  // renames are not modelled
    }
    if ((File.Mode & EFI_FILE_MODE_WRITE) == 0) {
      return EFI_ACCESS_DENIED;
    }
    if (!File.Target->Directory) {
      // Sets the file's length: a smaller size cuts the data off, a larger one adds zero bytes.
      File.Target->Data.resize(Info->FileSize);
    }
    File.Target->Attribute = Info->Attribute & ~static_cast<UINT64>(EFI_FILE_DIRECTORY | EFI_FILE_ARCHIVE);
    return EFI_SUCCESS;
  }
  if (SameGuid(*InfoType, gEfiFileSystemVolumeLabelInfoIdGuid)) {
    // The label belongs to the volume, so the change shows through all its handles.
    File.Volume->Label() =
      Text(static_cast<EFI_FILE_SYSTEM_VOLUME_LABEL *>(Buffer)->VolumeLabel, BufferSize / sizeof(CHAR16));
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

// Writes already landed in the node, so there is nothing to carry out; only the handle's mode
// decides the result.
EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL *This)
{
  OpenFile &File = Of(This);
  EFI_STATUS Status = Fw().Enter("File.Flush", DetailOf(File));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return ((File.Mode & EFI_FILE_MODE_WRITE) == 0) ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

EFI_FILE_PROTOCOL *NewOpenFile(FakeVolume &Volume, FakeVolume::Node &Target, UINT64 Mode)
{
  // The braces zero the structure, so protocol members not assigned below stay null. The handle
  // lives until FileClose, FileDelete or the volume's destructor passes it to Forget.
  auto *File = new OpenFile{};
  File->Protocol.Revision = EFI_FILE_PROTOCOL_REVISION;
  File->Protocol.Open = FileOpen;
  File->Protocol.Close = FileClose;
  File->Protocol.Delete = FileDelete;
  File->Protocol.Read = FileRead;
  File->Protocol.Write = FileWrite;
  File->Protocol.GetPosition = FileGetPosition;
  File->Protocol.SetPosition = FileSetPosition;
  File->Protocol.GetInfo = FileGetInfo;
  File->Protocol.SetInfo = FileSetInfo;
  File->Protocol.Flush = FileFlush;
  File->Volume = &Volume;
  File->Target = &Target;
  File->Mode = Mode;
  File->Position = 0;
  Volume.OpenHandles().insert(&File->Protocol);
  return &File->Protocol;
}

EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root)
{
  // The volume is looked up before Enter so that its label can serve as the detail. An unknown
  // protocol pointer is still counted, with an empty detail, and then refused.
  FakeVolume *Volume = Fw().Files().VolumeOf(This);
  EFI_STATUS Status = Fw().Enter("FileSystem.OpenVolume", (Volume == nullptr) ? "" : Utf8(Volume->Label()));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Volume == nullptr) || (Root == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Root = NewOpenFile(*Volume, Volume->Root(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  return EFI_SUCCESS;
}

}  // namespace

FakeVolume::FakeVolume(std::u16string Label) : mLabel(std::move(Label))
{
  // Lookup does not descend from a node that is not a directory, so without this no path on the
  // volume would resolve.
  mRoot.Directory = TRUE;
  mProtocol.Revision = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION;
  mProtocol.OpenVolume = OpenVolume;
}

FakeVolume::~FakeVolume()
{
  // Handles the product left open; the fixture has reported them.
  while (!mOpen.empty()) {
    // Forget erases the handle from the set, so the first element is fetched anew each time and
    // the loop comes to an end.
    Forget(&Of(*mOpen.begin()));
  }
}

// Walks Path one component at a time from From, or from the root if it begins with a backslash.
// Empty parts and "." are skipped, so "" gives From itself, and ".." at the root stays there. When
// a name is missing the result is null and Leaf receives that name, unless CreateParents asks for
// it to be made.
FakeVolume::Node *FakeVolume::Lookup(Node &From, std::u16string_view Path, BOOLEAN CreateParents, std::u16string *Leaf)
{
  Node *Current = &From;
  UINTN Start = 0;
  if (!Path.empty() && (Path[0] == u'\\')) {
    Current = &mRoot;
    Start = 1;
  }
  while (Start <= Path.size()) {
    UINTN End = Path.find(u'\\', Start);
    if (End == std::u16string_view::npos) {
      End = Path.size();
    }
    std::u16string_view Part = Path.substr(Start, End - Start);
    Start = End + 1;
    if (Part.empty() || (Part == u".")) {
      continue;
    }
    if (Part == u"..") {
      Current = (Current->Parent != nullptr) ? Current->Parent : Current;
      continue;
    }
    if (!Current->Directory) {
      return nullptr;
    }
    Node *Next = Child(*Current, Part);
    if ((Next == nullptr) && CreateParents) {
      auto Created = std::make_unique<Node>();
      Created->Name = std::u16string(Part);
      // A component followed by a backslash becomes a directory. In "\EFI\x.efi" the part "EFI"
      // ends at 4 of 11 and is a directory, while "x.efi" ends at 11 and is a file.
      Created->Directory = (End != Path.size());
      Created->Parent = Current;
      Next = Created.get();
      Current->Children.push_back(std::move(Created));
    }
    if (Next == nullptr) {
      if (Leaf != nullptr) {
        *Leaf = std::u16string(Part);
      }
      return nullptr;
    }
    Current = Next;
  }
  return Current;
}

std::u16string FakeVolume::PathOf(const Node &Target) const
{
  if (Target.Parent == nullptr) {
    return u"\\";
  }
  std::u16string Path;
  // Climbs to the root, putting each name in front. The root's own name is left out, which is why
  // it needs the separate answer above.
  for (const Node *Each = &Target; Each->Parent != nullptr; Each = Each->Parent) {
    Path = u"\\" + Each->Name + Path;
  }
  return Path;
}

// Creates missing directories on the way and replaces the contents of an existing file. It
// bypasses Enter and the size limit, so a test's preparations are not counted as calls.
VOID FakeVolume::PutFile(std::u16string_view Path, std::vector<UINT8> Contents)
{
  Node *Target = Lookup(mRoot, Path, TRUE, nullptr);
  if ((Target == nullptr) || Target->Directory) {
    ZR_FAKE_FAULT("the test cannot put a file at " << Utf8(Path));
    return;
  }
  Target->Data = std::move(Contents);
}

VOID FakeVolume::PutFile(std::u16string_view Path, std::string_view Contents)
{
  PutFile(Path, std::vector<UINT8>(Contents.begin(), Contents.end()));
}

std::optional<std::vector<UINT8>> FakeVolume::File(std::u16string_view Path) const
{
  // Lookup is not const because it can create nodes. With CreateParents FALSE it changes nothing,
  // which is what makes the casts acceptable. The caller gets a copy of the data.
  Node *Target = const_cast<FakeVolume *>(this)->Lookup(const_cast<Node &>(mRoot), Path, FALSE, nullptr);
  if ((Target == nullptr) || Target->Directory) {
    return std::nullopt;
  }
  return Target->Data;
}

BOOLEAN FakeVolume::Exists(std::u16string_view Path) const
{
  return const_cast<FakeVolume *>(this)->Lookup(const_cast<Node &>(mRoot), Path, FALSE, nullptr) != nullptr;
}

FakeVolume &FileSystems::AddVolume(std::u16string Label)
{
  // Volumes are held by pointer, so their addresses survive growth of the vector. The installed
  // protocol and the returned reference both depend on that.
  mVolumes.push_back(std::make_unique<FakeVolume>(std::move(Label)));
  FakeVolume &Volume = *mVolumes.back();
  Volume.SetHandle(Fw().Install(gEfiSimpleFileSystemProtocolGuid, &Volume.Protocol()));
  return Volume;
}

UINTN FileSystems::OpenFiles() const
{
  UINTN Open = 0;
  for (const auto &Volume : mVolumes) {
    Open += Volume->OpenFiles();
  }
  return Open;
}

// Identifies a volume by the address of its protocol member, and returns null for a protocol that
// is not one of these volumes.
FakeVolume *FileSystems::VolumeOf(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Protocol) const
{
  for (const auto &Volume : mVolumes) {
    if (&Volume->Protocol() == Protocol) {
      return Volume.get();
    }
  }
  return nullptr;
}

}  // namespace Zr::Host
