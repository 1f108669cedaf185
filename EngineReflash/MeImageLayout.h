/** @file
  The layout of ME firmware images: flash partition table ("$FPT"), code
  partition directories ("$CPD") and their manifests ("$MN2"). Pure
  functions over bytes; every offset, size and count read from an image is
  checked against the image before it is used.
**/

#ifndef ENGINE_REFLASH_ME_IMAGE_LAYOUT_H_
#define ENGINE_REFLASH_ME_IMAGE_LAYOUT_H_

#include <Zr/Cxx.h>

#include "MeClientCodes.h"

namespace MeImage {

/// A partition name as the ME stores it: four characters, little-endian.
constexpr UINT32 PartitionName(const char (&Text)[5])
{
  return static_cast<UINT32>(static_cast<UINT8>(Text[0])) | static_cast<UINT32>(static_cast<UINT8>(Text[1])) << 8 |
         static_cast<UINT32>(static_cast<UINT8>(Text[2])) << 16 |
         static_cast<UINT32>(static_cast<UINT8>(Text[3])) << 24;
}

constexpr UINT32 kFtpr = PartitionName("FTPR");
constexpr UINT32 kNftp = PartitionName("NFTP");
constexpr UINT32 kRbep = PartitionName("RBEP");
constexpr UINT32 kIshc = PartitionName("ISHC");
constexpr UINT32 kLocl = PartitionName("LOCL");
constexpr UINT32 kWcod = PartitionName("WCOD");

constexpr UINT32 kFptSignature = 0x54504624;  // "$FPT"
constexpr UINT32 kCpdSignature = 0x44504324;  // "$CPD"
constexpr UINT32 kMn2Signature = 0x324E4D24;  // "$MN2"

constexpr UINTN kFptSignatureOffset = 16;
constexpr UINTN kFptCountOffset = 20;
constexpr UINTN kFptEntriesOffset = 48;
constexpr UINTN kFptEntrySize = 32;
constexpr UINT32 kFptMaxEntries = 56;
constexpr UINTN kMinImageSize = 48;

constexpr UINTN kCpdEntrySize = 24;
constexpr UINT32 kCpdMaxEntries = 256;
constexpr UINTN kManifestMinBytes = 128;

/// Extension of a manifest that gives the partition's size and instance.
constexpr UINT32 kPartitionInfoExtension = 22;

struct MeVersion {
  UINT16 Major;
  UINT16 Minor;
  UINT16 Hotfix;
  UINT16 Build;
};

/// A run of bytes inside an image.
struct Region {
  UINTN Offset;
  UINTN Length;
};

/// A partition as the ME's update client lists it.
struct ListedPartition {
  UINT32 Name;
  UINT32 InstanceId;
};

struct FptTable {
  UINT32 Count;
  UINTN AreaEnd;  ///< largest end of any entry: where free-standing code partitions follow
};

struct PartitionInfo {
  UINT32 PartitionSize;
  UINT32 InstanceId;
};

/// Most regions a full update sends: the three required ones and every
/// partition that the ME lists (at most 20).
constexpr UINTN kMaxRegions = 3 + 20;

BOOLEAN HasFlashPartitionTable(Zr::ByteView Image);
BOOLEAN IsCodePartition(Zr::ByteView Image);

/// Checks the table: entry count 1-56, entries inside the image, every
/// partition inside the image.
MeClient::Code ParseFlashPartitionTable(Zr::ByteView Image, FptTable *Table);

/// The table's entry for Name (after ParseFlashPartitionTable succeeded).
BOOLEAN FindFptEntry(Zr::ByteView Image, UINT32 Name, Region *Entry);

/// Name of the code partition that starts Cpd (kBrokenLayout without "$CPD").
MeClient::Code CodePartitionName(Zr::ByteView Cpd, UINT32 *Name);

MeClient::Code GetManifestVersion(Zr::ByteView Cpd, MeVersion *Version);
MeClient::Code GetManifestPartitionInfo(Zr::ByteView Cpd, PartitionInfo *Info);

/// Version of partition Name: through the table of a full image, or from
/// the image itself when it is that code partition.
MeClient::Code GetImagePartitionVersion(Zr::ByteView Image, UINT32 Name, MeVersion *Version);

BOOLEAN IsUpdatableAlone(UINT32 Name);
BOOLEAN HasSeveralInstances(UINT32 Name);

/// Walks the code partitions that lie back to back from Start and returns
/// the one named Name (with InstanceId when the name has several instances).
MeClient::Code FindCodePartition(Zr::ByteView Image, UINTN Start, UINT32 Name, UINT32 InstanceId, Region *Found);

/// The regions a full update sends, in order. Listed is what GET_INFO of the
/// ME answered.
MeClient::Code PlanFullUpdate(Zr::ByteView Image, Zr::Span<CONST ListedPartition> Listed,
                              Region (&Regions)[kMaxRegions], UINTN *RegionCount);

/// The one region a partial update of Name sends. InstanceId 0 takes the
/// instance the ME lists.
MeClient::Code PlanPartialUpdate(Zr::ByteView Image, UINT32 Name, UINT32 InstanceId,
                                 Zr::Span<CONST ListedPartition> Listed, Region *Partition);

}  // namespace MeImage

#endif
