/** @file
  The embedded-image table of system-firmware capsules and the entries of
  the FirmwareUpdate variable: what is found, and what is refused.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <vector>

#include "DeviceImageLayout.h"

namespace {

using namespace DevFw;
using Bytes = std::vector<UINT8>;

constexpr EFI_GUID kSystem = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kEmbedded = {0x44444444, 0x5555, 0x6666, {8, 7, 6, 5, 4, 3, 2, 1}};
constexpr EFI_GUID kOther = {0x77777777, 0x8888, 0x9999, {9, 9, 9, 9, 9, 9, 9, 9}};

void Put32(Bytes &B, size_t Offset, UINT32 Value)
{
  std::memcpy(&B[Offset], &Value, 4);
}

Bytes ImageHeader(const EFI_GUID &Guid, UINT32 HeaderSize, UINT32 ImageSize)
{
  Bytes B(ImageSize, 0xA5);
  std::memcpy(B.data(), &Guid, sizeof Guid);
  Put32(B, 16, HeaderSize);
  Put32(B, 24, ImageSize);
  Put32(B, 28, 0x0102);
  return B;
}

/// A capsule: header of 64 bytes, the table with Count, the images from
/// table + 512, and a tail so the walk's sum rule leaves room.
Bytes Capsule(UINT16 Count, std::vector<Bytes> Images)
{
  Bytes B = ImageHeader(kSystem, 64, 64 + 512);
  B[64] = static_cast<UINT8>(Count);
  B[65] = static_cast<UINT8>(Count >> 8);
  for (const Bytes &I : Images) {
    B.insert(B.end(), I.begin(), I.end());
  }
  B.resize(B.size() + 64, 0);
  Put32(B, 24, static_cast<UINT32>(B.size()));
  return B;
}

EmbeddedImageQuery Query(UINT16 MaxCount = 8)
{
  return {kSystem, kEmbedded, MaxCount, TRUE};
}

Zr::ByteView View(const Bytes &B)
{
  return Zr::ByteView(B.data(), B.size());
}

TEST(DeviceImageLayoutTest, FindsTheFirstEmbeddedImageWithTheGuid)
{
  Bytes C = Capsule(3, {ImageHeader(kOther, 32, 100), ImageHeader(kEmbedded, 32, 200), ImageHeader(kEmbedded, 32, 50)});
  UINTN Offset = 0;
  ASSERT_EQ(FindEmbeddedImage(View(C), Query(), &Offset), EFI_SUCCESS);
  EXPECT_EQ(Offset, 64u + 512 + 100);
}

TEST(DeviceImageLayoutTest, RefusesTablesThatDoNotAddUp)
{
  Bytes Good = Capsule(2, {ImageHeader(kOther, 32, 100), ImageHeader(kEmbedded, 32, 200)});
  UINTN Offset = 0;
  EmbeddedImageQuery NoSystem = Query();
  NoSystem.SystemFirmwareGuid = {};
  EXPECT_EQ(FindEmbeddedImage(View(Good), NoSystem, &Offset), EFI_UNSUPPORTED);
  EmbeddedImageQuery Denied = Query();
  Denied.SizeAllowed = FALSE;
  EXPECT_EQ(FindEmbeddedImage(View(Good), Denied, &Offset), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FindEmbeddedImage(View(Good), Query(2), &Offset), EFI_INVALID_PARAMETER);  // count not below the limit
  EXPECT_EQ(FindEmbeddedImage(View(Capsule(0, {})), Query(), &Offset), EFI_INVALID_PARAMETER);
  Bytes Foreign = Good;
  std::memcpy(Foreign.data(), &kOther, sizeof kOther);
  EXPECT_EQ(FindEmbeddedImage(View(Foreign), Query(), &Offset), EFI_UNSUPPORTED);

  struct {
    const char *What;
    size_t Offset;
    UINT32 Value;
    EFI_STATUS Expected;
  } Spoils[] = {
    {"header larger than the image", 16, 0x100000, EFI_INVALID_PARAMETER},
    {"image larger than the buffer", 24, 0x100000, EFI_INVALID_PARAMETER},
    {"first entry of size 0", 576 + 24, 0, EFI_NOT_FOUND},
    {"first entry beyond the capsule", 576 + 24, 0x100000, EFI_NOT_FOUND},
  };
  for (const auto &S : Spoils) {
    Bytes C = Good;
    Put32(C, S.Offset, S.Value);
    EXPECT_EQ(FindEmbeddedImage(View(C), Query(), &Offset), S.Expected) << S.What;
  }
  // A count larger than the images there: the walk ends at the capsule's end.
  Bytes Few = Capsule(7, {ImageHeader(kOther, 32, 100)});
  EXPECT_EQ(FindEmbeddedImage(View(Few), Query(), &Offset), EFI_NOT_FOUND);
}

Bytes Variable(UINT32 Count, std::vector<FirmwareUpdateEntry> Entries)
{
  Bytes B(kFirmwareUpdateEntriesOffset, 0);
  Put32(B, 0, Count);
  for (const FirmwareUpdateEntry &E : Entries) {
    const UINT8 *Raw = reinterpret_cast<const UINT8 *>(&E);
    B.insert(B.end(), Raw, Raw + sizeof E);
  }
  return B;
}

FirmwareUpdateEntry Entry(const EFI_GUID &Guid, const char *Name, UINT32 Flags = kKeepBackupFlag)
{
  FirmwareUpdateEntry E{};
  E.DeviceGuid = Guid;
  E.Flags = Flags;
  std::memcpy(E.FileName, Name, std::strlen(Name) + 1);
  return E;
}

TEST(DeviceImageLayoutTest, FirmwareUpdateEntriesAreReadOnlyAsFarAsTheVariableHolds)
{
  Bytes V = Variable(2, {Entry(kOther, "Other"), Entry(kEmbedded, "Pd")});
  const FirmwareUpdateEntry *Found = FindFirmwareUpdateEntry(View(V), kEmbedded);
  ASSERT_NE(Found, nullptr);
  UINTN Length = 0;
  ASSERT_TRUE(FileNameLength(*Found, &Length));
  EXPECT_EQ(Length, 2u);

  // The count claims a second entry that the variable cuts short.
  Bytes Cut = V;
  Cut.resize(V.size() - 1);
  EXPECT_EQ(FindFirmwareUpdateEntry(View(Cut), kEmbedded), nullptr);
  EXPECT_EQ(FindFirmwareUpdateEntry(View(Variable(1000, {Entry(kOther, "x")})), kEmbedded), nullptr);
  EXPECT_EQ(FindFirmwareUpdateEntry(View(Bytes(3, 0)), kEmbedded), nullptr);

  FirmwareUpdateEntry Unterminated = Entry(kEmbedded, "");
  std::memset(Unterminated.FileName, 'A', sizeof Unterminated.FileName);
  EXPECT_FALSE(FileNameLength(Unterminated, &Length));
}

TEST(DeviceImageLayoutTest, BackupNamesNameOneFile)
{
  struct {
    const char *Name;
    BOOLEAN Plain;
  } Cases[] = {
    {"PdFirmware", TRUE}, {"pd.v2", TRUE},     {"", TRUE},       {"..", FALSE},
    {"a\\b", FALSE},      {"\\EFI\\x", FALSE}, {"dir/x", FALSE}, {"x..y", FALSE},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(IsPlainFileName(C.Name, std::strlen(C.Name)), C.Plain) << C.Name;
  }
}

}  // namespace
