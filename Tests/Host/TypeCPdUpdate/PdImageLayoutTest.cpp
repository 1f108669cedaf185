/** @file
  PD images: tables, checksums and version records of both layouts, the
  version rule and the codes the update flow reports.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "PdImageLayout.h"

namespace {

using namespace PdImage;
using Bytes = std::vector<UINT8>;

Zr::ByteView View(const Bytes &B)
{
  return Zr::ByteView(B.data(), B.size());
}

void Put(Bytes &B, size_t Offset, UINT32 Value, size_t Width)
{
  for (size_t I = 0; I < Width; I++) {
    B[Offset + I] = static_cast<UINT8>(Value >> (8 * I));
  }
}

struct TableAt {
  size_t Signature, LastRow, Count, Checksum, RowSize;
};
constexpr TableAt kSingleTable = {0x3FD6, 0x3FC5, 0x3FC9, 0x3FC0, 64};
constexpr TableAt kTableA = {0x1FFD6, 0x1FFC5, 0x1FFC9, 0x1FFC0, 256};
constexpr TableAt kTableB = {0x1FED6, 0x1FEC5, 0x1FEC9, 0x1FEC0, 256};

/// An image starting at row LastRow + 1 with Count bytes of data, its
/// version record at +216 and a correct checksum.
void AddImage(Bytes &B, const TableAt &T, UINT16 LastRow, UINT32 Count, UINT8 Major, UINT8 Minor, UINT8 Third)
{
  size_t Start = (LastRow + 1u) * T.RowSize;
  for (size_t I = 0; I < Count; I++) {
    B[Start + I] = static_cast<UINT8>(I * 13 + LastRow);
  }
  B[Start + 216 + 14] = Third;
  B[Start + 216 + 15] = static_cast<UINT8>(Major << 4 | Minor);
  UINT8 Sum = 0;
  for (size_t I = 0; I < Count; I++) {
    Sum = static_cast<UINT8>(Sum + B[Start + I]);
  }
  Put(B, T.Signature, kTableSignature, 2);
  Put(B, T.LastRow, LastRow, 2);
  Put(B, T.Count, Count, 4);
  B[T.Checksum] = static_cast<UINT8>(0u - Sum);
}

TEST(PdImageLayoutTest, SingleImageChecksumAndVersion)
{
  Bytes Payload(0x4000, 0);
  AddImage(Payload, kSingleTable, 3, 0x1000, 1, 3, 7);
  EXPECT_TRUE(ImageChecksumsMatch(View(Payload), TRUE));
  UINT16 Version[4] = {};
  ASSERT_TRUE(ImageVersion(View(Payload), TRUE, Version));
  EXPECT_EQ(Version[0], 1);
  EXPECT_EQ(Version[1], 3);
  EXPECT_EQ(Version[2], 0);
  EXPECT_EQ(Version[3], 7);
  EXPECT_EQ(ImageVersionByte(View(Payload), TRUE), 0);

  Bytes Flipped = Payload;
  Flipped[4 * 64 + 5] ^= 1;
  EXPECT_FALSE(ImageChecksumsMatch(View(Flipped), TRUE));

  // A count that runs past the payload is a bad image, not a read past it.
  Bytes Long = Payload;
  Put(Long, kSingleTable.Count, 0x7FFFFFFF, 4);
  EXPECT_FALSE(ImageChecksumsMatch(View(Long), TRUE));
  // The fields themselves missing.
  Bytes Short(0x3000, 0);
  EXPECT_FALSE(ImageChecksumsMatch(View(Short), TRUE));
  EXPECT_FALSE(ImageVersion(View(Short).Sub(0, 100), TRUE, Version));
}

TEST(PdImageLayoutTest, TwoImageLayoutChecksBothAndTakesTheVersionOfTableB)
{
  Bytes Payload(0x20000, 0);
  AddImage(Payload, kTableA, 1, 0x800, 2, 1, 4);
  AddImage(Payload, kTableB, 0x40, 0x800, 2, 2, 9);
  EXPECT_TRUE(ImageChecksumsMatch(View(Payload), FALSE));
  UINT16 Version[4] = {};
  ASSERT_TRUE(ImageVersion(View(Payload), FALSE, Version));
  EXPECT_EQ(Version[1], 2);
  EXPECT_EQ(Version[3], 9);
  EXPECT_EQ(ImageVersionByte(View(Payload), FALSE), 0x22);

  Bytes BadA = Payload;
  BadA[2 * 256] ^= 0xFF;
  EXPECT_FALSE(ImageChecksumsMatch(View(BadA), FALSE));

  // Without table B's signature the record is read at 216 of the payload.
  Bytes Unsigned = Payload;
  Put(Unsigned, kTableB.Signature, 0, 2);
  Unsigned[216 + 15] = 0x57;
  ASSERT_TRUE(ImageVersion(View(Unsigned), FALSE, Version));
  EXPECT_EQ(Version[0], 5);
  EXPECT_EQ(Version[1], 7);
}

TEST(PdImageLayoutTest, VersionRuleAndReportedCodes)
{
  struct {
    UINT16 Current[4], New[4];
    Order Expected;
  } Cases[] = {
    {{1, 2, 0, 0}, {1, 3, 0, 0}, Order::Newer},
    {{1, 3, 0, 0}, {1, 2, 0, 0}, Order::Older},
    {{1, 3, 0, 5}, {1, 3, 0, 1}, Order::Same},  // word 3 is not compared
    {{2, 0, 0, 0}, {1, 9, 9, 0}, Order::Older},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(CompareVersions(C.Current, C.New), C.Expected);
  }
  const UINT16 V[4] = {12, 34, 0, 0};
  EXPECT_EQ(ManagerVersion(V), 0x1234u);

  EXPECT_EQ(LastAttemptStatus(EFI_SUCCESS), 0u);
  EXPECT_EQ(LastAttemptStatus(EFI_ACCESS_DENIED), 5u);
  EXPECT_EQ(LastAttemptStatus(EFI_SECURITY_VIOLATION), 5u);
  EXPECT_EQ(LastAttemptStatus(EFI_VOLUME_FULL), 2u);
  EXPECT_EQ(LastAttemptStatus(EFI_DEVICE_ERROR), 4u);
  EXPECT_EQ(LastAttemptStatus(EFI_UNSUPPORTED), 3u);
  EXPECT_EQ(LastAttemptStatus(EFI_VOLUME_CORRUPTED), 1u);

  EXPECT_EQ(DetailInfoStringId(12), 18);
  EXPECT_EQ(DetailInfoStringId(15), 17);
  EXPECT_EQ(DetailInfoStringId(0), 5);
  EXPECT_EQ(DetailInfoStringId(99), 5);
}

}  // namespace
