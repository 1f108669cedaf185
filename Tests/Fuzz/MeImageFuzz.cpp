/** @file
  Fuzz target of the ME image layout: the flash partition table, code
  partition directories, manifests and their extensions, and the regions
  that full and partial updates would send. Every region handed out must
  lie inside the image.

  Input layout: byte 0 picks the partition name and instance asked for,
  the rest is the image.
**/

#include <cstddef>
#include <cstdint>

#include "MeImageLayout.h"

namespace {

constexpr UINT32 kNames[] = {MeImage::kFtpr,
                             MeImage::kIshc,
                             MeImage::kLocl,
                             MeImage::kWcod,
                             MeImage::kNftp,
                             MeImage::kRbep,
                             MeImage::PartitionName("PMCP"),
                             0};

VOID CheckInside(Zr::ByteView Image, const MeImage::Region &Region)
{
  if ((Region.Offset > Image.Size()) || (Region.Length > Image.Size() - Region.Offset)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  if (Size < 1) {
    return 0;
  }
  UINT8 Pick = Data[0];
  Zr::ByteView Image(Data + 1, Size - 1);
  UINT32 Name = kNames[Pick % (sizeof kNames / sizeof kNames[0])];
  UINT32 Instance = Pick >> 4;

  MeImage::MeVersion Version = {};
  (void)MeImage::GetImagePartitionVersion(Image, Name, &Version);
  MeImage::FptTable Table = {};
  if (MeImage::ParseFlashPartitionTable(Image, &Table) == MeClient::kOk) {
    if (Table.AreaEnd > Image.Size()) {
      __builtin_trap();
    }
    MeImage::Region Entry = {};
    if (MeImage::FindFptEntry(Image, Name, &Entry)) {
      CheckInside(Image, Entry);
    }
  }
  UINT32 CpdName = 0;
  (void)MeImage::CodePartitionName(Image, &CpdName);
  MeImage::PartitionInfo Info = {};
  (void)MeImage::GetManifestPartitionInfo(Image, &Info);
  MeImage::Region Found = {};
  if (MeImage::FindCodePartition(Image, 0, Name, Instance, &Found) == MeClient::kOk) {
    CheckInside(Image, Found);
  }

  // What the ME would list: every name once, instance from the input.
  MeImage::ListedPartition Listed[sizeof kNames / sizeof kNames[0]];
  for (UINTN Index = 0; Index < sizeof kNames / sizeof kNames[0]; Index++) {
    Listed[Index] = {kNames[Index], Instance + static_cast<UINT32>(Index & 1)};
  }
  Zr::Span<CONST MeImage::ListedPartition> ListedView(Listed, sizeof Listed / sizeof Listed[0]);
  MeImage::Region Regions[MeImage::kMaxRegions];
  UINTN Count = 0;
  if (MeImage::PlanFullUpdate(Image, ListedView, Regions, &Count) == MeClient::kOk) {
    if (Count > MeImage::kMaxRegions) {
      __builtin_trap();
    }
    for (UINTN Index = 0; Index < Count; Index++) {
      CheckInside(Image, Regions[Index]);
    }
  }
  MeImage::Region Partition = {};
  if (MeImage::PlanPartialUpdate(Image, Name, 0, ListedView, &Partition) == MeClient::kOk) {
    CheckInside(Image, Partition);
  }
  return 0;
}
