/** @file
  Flash partition table, code partition directories and manifests of ME
  firmware images. Nothing here trusts a number read from the image: each
  one is checked against the bytes that are really there.
**/

#include "MeImageLayout.h"

namespace MeImage {

namespace {

using namespace MeClient;

constexpr UINTN kFptEntryOffsetField = 8;
constexpr UINTN kFptEntryLengthField = 12;

constexpr UINTN kCpdCountOffset = 4;
constexpr UINTN kCpdHeaderLengthOffset = 10;
constexpr UINTN kCpdNameOffset = 12;
constexpr UINTN kCpdMinHeader = 16;
constexpr UINTN kCpdEntryNameSize = 12;
constexpr UINTN kCpdEntryOffsetField = 12;
constexpr UINT32 kCpdEntryOffsetMask = 0x01FFFFFF;

constexpr UINTN kMn2HeaderLengthOffset = 4;
constexpr UINTN kMn2SizeOffset = 24;
constexpr UINTN kMn2SignatureOffset = 28;
constexpr UINTN kMn2VersionOffset = 36;
constexpr UINT32 kMn2MinDwords = 32;
constexpr UINT32 kMn2MaxDwords = 2048;
// Manifest lengths count dwords; byte counts are formed in UINTN.
constexpr UINTN kDwordBytes = 4;

constexpr UINTN kExtensionHeader = 8;
constexpr UINT32 kExtensionMinLength = 8;
constexpr UINT32 kPartitionInfoMinLength = 88;
constexpr UINTN kPartitionInfoSizeField = 12;
constexpr UINTN kPartitionInfoInstanceField = 24;

/// Every full update begins with these, in this order.
constexpr UINT32 kRequiredPartitions[] = {kFtpr, kNftp, kRbep};

constexpr UINT32 kUpdatableAlone[] = {
  PartitionName("PCHC"), PartitionName("ISHC"), PartitionName("ISIC"), PartitionName("WCOD"),
  PartitionName("ISIF"), PartitionName("SAMF"), PartitionName("LOCL"), PartitionName("OEMP"),
  PartitionName("IOMP"), PartitionName("IUNP"), PartitionName("TBTP"), PartitionName("GBST"),
  PartitionName("NPHY"), PartitionName("PPHY"), PartitionName("SPHY"), PartitionName("PMCP"),
};

UINT32 Read32(Zr::ByteView Bytes, UINTN Offset)
{
  UINT32 Value = 0;
  Zr::ReadLe(Bytes, Offset, &Value);
  return Value;
}

struct CpdHeader {
  UINT32 Count;
  UINTN EntriesOffset;
  UINT32 Name;
};

Code ParseCpdHeader(Zr::ByteView Cpd, CpdHeader *Header)
{
  UINT32 Signature = 0;
  if (!Zr::ReadLe(Cpd, 0, &Signature) || (Signature != kCpdSignature) || !Cpd.Holds(0, kCpdMinHeader)) {
    return kBrokenLayout;
  }
  Header->Count = Read32(Cpd, kCpdCountOffset);
  Header->EntriesOffset = Cpd[kCpdHeaderLengthOffset];
  Header->Name = Read32(Cpd, kCpdNameOffset);
  if ((Header->Count == 0) || (Header->Count > kCpdMaxEntries) || (Header->EntriesOffset < kCpdMinHeader)) {
    return kBrokenLayout;
  }
  if (!Cpd.Holds(Header->EntriesOffset, Header->Count * kCpdEntrySize)) {
    return kImageTooSmall;
  }
  return kOk;
}

/// The manifest of the code partition: the directory entry "NAME.man".
Code FindManifest(Zr::ByteView Cpd, Zr::ByteView *Manifest)
{
  CpdHeader Header;
  Code Result = ParseCpdHeader(Cpd, &Header);
  if (Result != kOk) {
    return Result;
  }
  UINT8 Wanted[kCpdEntryNameSize] = {};
  for (UINTN Index = 0; Index < 4; Index++) {
    Wanted[Index] = static_cast<UINT8>(Header.Name >> (8 * Index));
  }
  Wanted[4] = '.';
  Wanted[5] = 'm';
  Wanted[6] = 'a';
  Wanted[7] = 'n';

  for (UINT32 Index = 0; Index < Header.Count; Index++) {
    Zr::ByteView Entry = Cpd.Sub(Header.EntriesOffset + Index * kCpdEntrySize, kCpdEntrySize);
    BOOLEAN Same = TRUE;
    for (UINTN Byte = 0; Byte < kCpdEntryNameSize; Byte++) {
      Same = Same && (Entry[Byte] == Wanted[Byte]);
    }
    if (!Same) {
      continue;
    }
    UINTN Offset = Read32(Entry, kCpdEntryOffsetField) & kCpdEntryOffsetMask;
    if (!Cpd.Holds(Offset, kManifestMinBytes)) {
      return kImageTooSmall;
    }
    Zr::ByteView Candidate = Cpd.From(Offset);
    if (Read32(Candidate, kMn2SignatureOffset) != kMn2Signature) {
      return kBrokenLayout;
    }
    UINT32 SizeDwords = Read32(Candidate, kMn2SizeOffset);
    UINT32 HeaderDwords = Read32(Candidate, kMn2HeaderLengthOffset);
    if ((SizeDwords <= kMn2MinDwords) || (SizeDwords > kMn2MaxDwords) || (HeaderDwords > SizeDwords) ||
        (HeaderDwords * kDwordBytes < kMn2VersionOffset + sizeof(MeVersion))) {
      return kBrokenLayout;
    }
    if (!Candidate.Holds(0, SizeDwords * kDwordBytes)) {
      return kImageTooSmall;
    }
    *Manifest = Candidate.Sub(0, SizeDwords * kDwordBytes);
    return kOk;
  }
  return kManifestMissing;
}

Code FindPartitionInfo(Zr::ByteView Manifest, PartitionInfo *Info)
{
  UINTN Position = Read32(Manifest, kMn2HeaderLengthOffset) * kDwordBytes;
  while (Position < Manifest.Size()) {
    if (!Manifest.Holds(Position, kExtensionHeader)) {
      return kExtensionOutside;
    }
    UINT32 Type = Read32(Manifest, Position);
    UINT32 Length = Read32(Manifest, Position + 4);
    if (Length < kExtensionMinLength) {
      return kBrokenLayout;  // would never advance
    }
    if (!Manifest.Holds(Position, Length)) {
      return kExtensionOutside;
    }
    if ((Type == kPartitionInfoExtension) && (Length >= kPartitionInfoMinLength)) {
      Info->PartitionSize = Read32(Manifest, Position + kPartitionInfoSizeField);
      Info->InstanceId = Read32(Manifest, Position + kPartitionInfoInstanceField);
      return kOk;
    }
    Position += Length;
  }
  return kExtensionOutside;
}

const ListedPartition *FindListed(Zr::Span<CONST ListedPartition> Listed, UINT32 Name)
{
  for (const ListedPartition &Partition : Listed) {
    if (Partition.Name == Name) {
      return &Partition;
    }
  }
  return nullptr;
}

/// A region of a partition with several instances is replaced by the code
/// partition of the ME's instance found after the table area, if there is one.
Code PickInstance(Zr::ByteView Image, const FptTable &Table, UINT32 Name, UINT32 InstanceId, Region *Partition)
{
  PartitionInfo Info;
  Code Result = GetManifestPartitionInfo(Image.Sub(Partition->Offset, Partition->Length), &Info);
  if (Result != kOk) {
    return Result;
  }
  if (Info.InstanceId == InstanceId) {
    return kOk;
  }
  Region Found;
  Result = FindCodePartition(Image, Table.AreaEnd, Name, InstanceId, &Found);
  if (Result == kOk) {
    *Partition = Found;
  }
  return (Result == kPartitionNotFound) ? kOk : Result;
}

}  // namespace

BOOLEAN HasFlashPartitionTable(Zr::ByteView Image)
{
  UINT32 Signature = 0;
  return Zr::ReadLe(Image, kFptSignatureOffset, &Signature) && (Signature == kFptSignature);
}

BOOLEAN IsCodePartition(Zr::ByteView Image)
{
  UINT32 Signature = 0;
  return Zr::ReadLe(Image, 0, &Signature) && (Signature == kCpdSignature);
}

Code ParseFlashPartitionTable(Zr::ByteView Image, FptTable *Table)
{
  if (Image.Size() < kMinImageSize) {
    return kImageTooSmall;
  }
  if (!HasFlashPartitionTable(Image)) {
    return kNoPartitionTable;
  }
  UINT32 Count = Read32(Image, kFptCountOffset);
  if ((Count == 0) || (Count > kFptMaxEntries)) {
    return kBrokenLayout;
  }
  // The entries themselves must be there before any of them is read.
  if (!Image.Holds(kFptEntriesOffset, Count * kFptEntrySize)) {
    return kImageTooSmall;
  }
  UINTN AreaEnd = 0;
  for (UINT32 Index = 0; Index < Count; Index++) {
    UINTN Entry = kFptEntriesOffset + Index * kFptEntrySize;
    UINTN Offset = Read32(Image, Entry + kFptEntryOffsetField);
    UINTN Length = Read32(Image, Entry + kFptEntryLengthField);
    if (!Image.Holds(Offset, Length)) {
      return kBrokenLayout;
    }
    if (Offset + Length > AreaEnd) {
      AreaEnd = Offset + Length;
    }
  }
  Table->Count = Count;
  Table->AreaEnd = AreaEnd;
  return kOk;
}

BOOLEAN FindFptEntry(Zr::ByteView Image, UINT32 Name, Region *Entry)
{
  FptTable Table;
  if (ParseFlashPartitionTable(Image, &Table) != kOk) {
    return FALSE;
  }
  for (UINT32 Index = 0; Index < Table.Count; Index++) {
    UINTN Row = kFptEntriesOffset + Index * kFptEntrySize;
    if (Read32(Image, Row) == Name) {
      Entry->Offset = Read32(Image, Row + kFptEntryOffsetField);
      Entry->Length = Read32(Image, Row + kFptEntryLengthField);
      return TRUE;
    }
  }
  return FALSE;
}

Code CodePartitionName(Zr::ByteView Cpd, UINT32 *Name)
{
  CpdHeader Header;
  Code Result = ParseCpdHeader(Cpd, &Header);
  if (Result == kOk) {
    *Name = Header.Name;
  }
  return Result;
}

Code GetManifestVersion(Zr::ByteView Cpd, MeVersion *Version)
{
  Zr::ByteView Manifest;
  Code Result = FindManifest(Cpd, &Manifest);
  if (Result != kOk) {
    return Result;
  }
  UINT16 Fields[4] = {};
  for (UINTN Index = 0; Index < 4; Index++) {
    Zr::ReadLe(Manifest, kMn2VersionOffset + 2 * Index, &Fields[Index]);
  }
  *Version = {Fields[0], Fields[1], Fields[2], Fields[3]};
  return kOk;
}

Code GetManifestPartitionInfo(Zr::ByteView Cpd, PartitionInfo *Info)
{
  Zr::ByteView Manifest;
  Code Result = FindManifest(Cpd, &Manifest);
  return (Result == kOk) ? FindPartitionInfo(Manifest, Info) : Result;
}

Code GetImagePartitionVersion(Zr::ByteView Image, UINT32 Name, MeVersion *Version)
{
  if (HasFlashPartitionTable(Image)) {
    FptTable Table;
    Code Result = ParseFlashPartitionTable(Image, &Table);
    if (Result != kOk) {
      return Result;
    }
    Region Entry;
    if (!FindFptEntry(Image, Name, &Entry) || (Entry.Length == 0)) {
      return kPartitionNotFound;
    }
    return GetManifestVersion(Image.Sub(Entry.Offset, Entry.Length), Version);
  }
  UINT32 OwnName = 0;
  Code Result = CodePartitionName(Image, &OwnName);
  if (Result != kOk) {
    return Result;
  }
  return (OwnName == Name) ? GetManifestVersion(Image, Version) : kPartitionNotFound;
}

BOOLEAN IsUpdatableAlone(UINT32 Name)
{
  for (UINT32 Candidate : kUpdatableAlone) {
    if (Candidate == Name) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN HasSeveralInstances(UINT32 Name)
{
  return (Name == kLocl) || (Name == kWcod);
}

Code FindCodePartition(Zr::ByteView Image, UINTN Start, UINT32 Name, UINT32 InstanceId, Region *Found)
{
  UINTN Position = Start;
  while (Position < Image.Size()) {
    Zr::ByteView Cpd = Image.From(Position);
    UINT32 OwnName = 0;
    Code Result = CodePartitionName(Cpd, &OwnName);
    if (Result != kOk) {
      return Result;
    }
    PartitionInfo Info;
    Result = GetManifestPartitionInfo(Cpd, &Info);
    if (Result != kOk) {
      return Result;
    }
    if (Info.PartitionSize == 0) {
      return kBrokenLayout;  // the walk would stand still
    }
    if (!Image.Holds(Position, Info.PartitionSize)) {
      return kImageTooSmall;
    }
    if ((OwnName == Name) && (!HasSeveralInstances(Name) || (Info.InstanceId == InstanceId))) {
      *Found = {Position, Info.PartitionSize};
      return kOk;
    }
    Position += Info.PartitionSize;
  }
  return kPartitionNotFound;
}

Code PlanFullUpdate(Zr::ByteView Image, Zr::Span<CONST ListedPartition> Listed, Region (&Regions)[kMaxRegions],
                    UINTN *RegionCount)
{
  *RegionCount = 0;
  if (Image.Size() < kMinImageSize) {
    return kImageTooSmall;
  }
  if (HasFlashPartitionTable(Image)) {
    FptTable Table;
    Code Result = ParseFlashPartitionTable(Image, &Table);
    if (Result != kOk) {
      return Result;
    }
    UINTN Count = 0;
    for (UINT32 Required : kRequiredPartitions) {
      if (!FindFptEntry(Image, Required, &Regions[Count]) || (Regions[Count].Length == 0)) {
        return kRequiredMissing;
      }
      Count++;
    }
    for (const ListedPartition &Partition : Listed) {
      if ((Partition.Name == kFtpr) || (Partition.Name == kNftp) || (Partition.Name == kRbep)) {
        continue;  // already at the head of the list
      }
      Region Entry;
      if (!FindFptEntry(Image, Partition.Name, &Entry) || (Entry.Length == 0)) {
        continue;
      }
      if (Count == kMaxRegions) {
        return kTooManyPartitions;
      }
      if (HasSeveralInstances(Partition.Name)) {
        Result = PickInstance(Image, Table, Partition.Name, Partition.InstanceId, &Entry);
        if (Result != kOk) {
          return Result;
        }
      }
      Regions[Count++] = Entry;
    }
    *RegionCount = Count;
    return kOk;
  }
  if (IsCodePartition(Image)) {
    UINT32 Name = 0;
    Code Result = CodePartitionName(Image, &Name);
    if (Result != kOk) {
      return Result;
    }
    if (Name != kFtpr) {
      return kNotFtpr;
    }
    Regions[0] = {0, Image.Size()};
    *RegionCount = 1;
    return kOk;
  }
  return kBrokenLayout;
}

Code PlanPartialUpdate(Zr::ByteView Image, UINT32 Name, UINT32 InstanceId, Zr::Span<CONST ListedPartition> Listed,
                       Region *Partition)
{
  if (Image.Empty()) {
    return kInvalidArgument;
  }
  if (Name == 0) {
    return kMissingName;
  }
  if (Image.Size() < kMinImageSize) {
    return kImageTooSmall;
  }
  BOOLEAN FullImage = HasFlashPartitionTable(Image);
  FptTable Table = {};
  if (FullImage) {
    Code Result = ParseFlashPartitionTable(Image, &Table);
    if (Result != kOk) {
      return Result;
    }
  } else {
    UINT32 OwnName = 0;
    Code Result = CodePartitionName(Image, &OwnName);
    if (Result != kOk) {
      return Result;
    }
    if (!IsUpdatableAlone(OwnName)) {
      return kNotUpdatableAlone;
    }
  }

  const ListedPartition *Known = FindListed(Listed, Name);
  if (Known == nullptr) {
    return kNotListedByMe;
  }
  if (InstanceId == 0) {
    InstanceId = Known->InstanceId;
  }

  if (FullImage) {
    Region Entry;
    if (!FindFptEntry(Image, Name, &Entry) || (Entry.Length == 0)) {
      return kPartitionNotFound;
    }
    if (HasSeveralInstances(Name)) {
      Code Result = PickInstance(Image, Table, Name, InstanceId, &Entry);
      if (Result != kOk) {
        return Result;
      }
    }
    *Partition = Entry;
    return kOk;
  }
  return FindCodePartition(Image, 0, Name, InstanceId, Partition);
}

}  // namespace MeImage
