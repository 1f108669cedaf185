/** @file
  ME image layout: what a full and a partial update send, and the broken
  images that must be refused before anything reaches the ME.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "MeImageBuilder.h"
#include "MeImageLayout.h"

namespace {

using namespace MeTestImage;
using namespace MeImage;
using MeTestImage::Name;

Zr::ByteView View(const Bytes &B)
{
  return Zr::ByteView(B.data(), B.size());
}

constexpr Version kV14{14, 0, 40, 1270};

struct Spoil {
  const char *What;
  size_t Offset;   // into the image
  uint32_t Value;  // written as UINT32
  MeClient::Code Expected;
  size_t Resize = 0;  // cut the image to this size first
};

TEST(MeImageLayoutTest, BrokenFlashPartitionTablesAreRefused)
{
  Bytes Good = FullImage(RequiredPartitions(kV14));
  FptTable Table;
  ASSERT_EQ(ParseFlashPartitionTable(View(Good), &Table), MeClient::kOk);
  EXPECT_EQ(Table.Count, 3u);
  EXPECT_EQ(Table.AreaEnd, Good.size());

  const Spoil Cases[] = {
    {"no entries", 20, 0, MeClient::kBrokenLayout},
    {"57 entries", 20, 57, MeClient::kBrokenLayout},
    // Room for (count + 1) * 32 bytes is not room for the entries from 48.
    {"entries beyond the image", 20, 3, MeClient::kImageTooSmall, 48 + 32 * 3 - 8},
    {"partition beyond the image", 48 + 8, 0x7FFFFFF0, MeClient::kBrokenLayout},
    {"length that wraps", 48 + 12, 0xFFFFFFFF, MeClient::kBrokenLayout},
  };
  for (const Spoil &Case : Cases) {
    Bytes Image = Good;
    if (Case.Resize != 0) {
      Image.resize(Case.Resize);
    }
    Put32(Image, Case.Offset, Case.Value);
    EXPECT_EQ(ParseFlashPartitionTable(View(Image), &Table), Case.Expected) << Case.What;
  }
  Bytes Short(47, 0);
  EXPECT_EQ(ParseFlashPartitionTable(View(Short), &Table), MeClient::kImageTooSmall);
}

TEST(MeImageLayoutTest, VersionsComeFromTheManifestOfEitherLayout)
{
  MeVersion V;
  Bytes Full = FullImage(RequiredPartitions(kV14));
  ASSERT_EQ(GetImagePartitionVersion(View(Full), kFtpr, &V), MeClient::kOk);
  EXPECT_EQ(V.Major, 14);
  EXPECT_EQ(V.Hotfix, 40);
  EXPECT_EQ(V.Build, 1270);

  Bytes Ishc = CodePartition("ISHC", {5, 4, 3, 2});
  ASSERT_EQ(GetImagePartitionVersion(View(Ishc), kIshc, &V), MeClient::kOk);
  EXPECT_EQ(V.Major, 5);
  EXPECT_EQ(V.Build, 2);
  EXPECT_EQ(GetImagePartitionVersion(View(Ishc), kFtpr, &V), MeClient::kPartitionNotFound);
}

TEST(MeImageLayoutTest, BrokenManifestsAreRefused)
{
  const Spoil Cases[] = {
    {"no manifest entry", kDirectoryEntry + 4, Name("xman"), MeClient::kManifestMissing},
    {"manifest beyond the partition", kDirectoryEntry + 12, 0x00FFFFFF, MeClient::kImageTooSmall},
    {"no $MN2", kManifest + 28, 0, MeClient::kBrokenLayout},
    {"manifest of 32 dwords", kManifest + 24, 32, MeClient::kBrokenLayout},
    {"manifest larger than the data", kManifest + 24, 2000, MeClient::kImageTooSmall},
    {"header larger than the manifest", kManifest + 4, 65, MeClient::kBrokenLayout},
    {"extension of length 0", kExtension + 4, 0, MeClient::kBrokenLayout},
    {"extension leaving the manifest", kExtension + 4, 200, MeClient::kExtensionOutside},
    {"no partition-info extension", kExtension, 21, MeClient::kExtensionOutside},
    {"directory count 0", 4, 0, MeClient::kBrokenLayout},
    {"directory larger than the partition", 4, 256, MeClient::kImageTooSmall},
  };
  for (const Spoil &Case : Cases) {
    Bytes Cpd = CodePartition("LOCL", kV14);
    Put32(Cpd, Case.Offset, Case.Value);
    PartitionInfo Info;
    EXPECT_EQ(GetManifestPartitionInfo(View(Cpd), &Info), Case.Expected) << Case.What;
  }
}

TEST(MeImageLayoutTest, FullUpdateSendsTheRequiredPartitionsThenWhatTheMeLists)
{
  auto Parts = RequiredPartitions(kV14);
  Parts.push_back({"LOCL", CodePartition("LOCL", kV14, 1)});
  Parts.push_back({"PMCP", CodePartition("PMCP", kV14)});
  Bytes Locl2 = CodePartition("LOCL", kV14, 2, 96);
  Bytes Image = FullImage(Parts, Concat({CodePartition("WCOD", kV14, 1), Locl2}));

  // The ME runs LOCL instance 2: the one after the table area is sent.
  const ListedPartition Listed[] = {{kFtpr, 0}, {Name("PMCP"), 0}, {kLocl, 2}, {Name("IOMP"), 0}};
  Region Regions[kMaxRegions];
  UINTN Count = 0;
  ASSERT_EQ(PlanFullUpdate(View(Image), Listed, Regions, &Count), MeClient::kOk);
  ASSERT_EQ(Count, 5u);
  Region Ftpr;
  ASSERT_TRUE(FindFptEntry(View(Image), kFtpr, &Ftpr));
  EXPECT_EQ(Regions[0].Offset, Ftpr.Offset);
  EXPECT_EQ(Regions[4].Offset, Image.size() - Locl2.size());
  EXPECT_EQ(Regions[4].Length, Locl2.size());

  // Without RBEP nothing is planned at all.
  auto NoRbep = RequiredPartitions(kV14);
  NoRbep.pop_back();
  Bytes Missing = FullImage(NoRbep);
  EXPECT_EQ(PlanFullUpdate(View(Missing), Listed, Regions, &Count), MeClient::kRequiredMissing);
  EXPECT_EQ(Count, 0u);

  // A code partition is a full update only when it is FTPR.
  Bytes Nftp = CodePartition("NFTP", kV14);
  EXPECT_EQ(PlanFullUpdate(View(Nftp), Listed, Regions, &Count), MeClient::kNotFtpr);
  Bytes Ftpr1 = CodePartition("FTPR", kV14);
  ASSERT_EQ(PlanFullUpdate(View(Ftpr1), Listed, Regions, &Count), MeClient::kOk);
  EXPECT_EQ(Regions[0].Length, Ftpr1.size());
  Bytes Neither(64, 0x5A);
  EXPECT_EQ(PlanFullUpdate(View(Neither), Listed, Regions, &Count), MeClient::kBrokenLayout);
}

TEST(MeImageLayoutTest, InstanceSearchStopsAtABrokenChain)
{
  auto Parts = RequiredPartitions(kV14);
  Parts.push_back({"LOCL", CodePartition("LOCL", kV14, 1)});
  const ListedPartition Listed[] = {{kLocl, 2}};
  Region Regions[kMaxRegions];
  UINTN Count = 0;

  // A trailing partition that claims size 0 would hold the walk in place.
  Bytes Stuck = CodePartition("WCOD", kV14, 1);
  Put32(Stuck, kExtension + 12, 0);
  EXPECT_EQ(PlanFullUpdate(View(FullImage(Parts, Stuck)), Listed, Regions, &Count), MeClient::kBrokenLayout);

  // One that claims more than is there.
  Bytes Long = CodePartition("WCOD", kV14, 1);
  Put32(Long, kExtension + 12, 0x10000);
  EXPECT_EQ(PlanFullUpdate(View(FullImage(Parts, Long)), Listed, Regions, &Count), MeClient::kImageTooSmall);

  // Padding that is no code partition.
  EXPECT_EQ(PlanFullUpdate(View(FullImage(Parts, Bytes(64, 0xFF))), Listed, Regions, &Count), MeClient::kBrokenLayout);

  // Nothing after the table: the table's own instance is sent.
  EXPECT_EQ(PlanFullUpdate(View(FullImage(Parts)), Listed, Regions, &Count), MeClient::kOk);
  EXPECT_EQ(Count, 4u);
}

TEST(MeImageLayoutTest, PartialUpdateFindsOnePartition)
{
  const ListedPartition Listed[] = {{kIshc, 7}, {kLocl, 2}};
  Region Found;
  Bytes Ishc = CodePartition("ISHC", kV14, 7);
  ASSERT_EQ(PlanPartialUpdate(View(Ishc), kIshc, 0, Listed, &Found), MeClient::kOk);
  EXPECT_EQ(Found.Offset, 0u);
  EXPECT_EQ(Found.Length, Ishc.size());

  Bytes Lockers = Concat({CodePartition("LOCL", kV14, 1), CodePartition("LOCL", kV14, 2, 80)});
  ASSERT_EQ(PlanPartialUpdate(View(Lockers), kLocl, 0, Listed, &Found), MeClient::kOk);
  EXPECT_EQ(Found.Offset, Lockers.size() - Found.Length);

  struct Case {
    const char *What;
    Bytes Image;
    UINT32 Name;
    MeClient::Code Expected;
  } Cases[] = {
    {"no name", Ishc, 0, MeClient::kMissingName},
    {"47 bytes", Bytes(47, 0), kIshc, MeClient::kImageTooSmall},
    {"NFTP cannot be updated alone", CodePartition("NFTP", kV14), Name("NFTP"), MeClient::kNotUpdatableAlone},
    {"not listed by the ME", CodePartition("PMCP", kV14), Name("PMCP"), MeClient::kNotListedByMe},
    {"absent from the image", Ishc, kLocl, MeClient::kPartitionNotFound},
    {"absent from the table", FullImage(RequiredPartitions(kV14)), kIshc, MeClient::kPartitionNotFound},
    {"neither layout", Bytes(64, 1), kIshc, MeClient::kBrokenLayout},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(PlanPartialUpdate(View(C.Image), C.Name, 0, Listed, &Found), C.Expected) << C.What;
  }
}

}  // namespace
