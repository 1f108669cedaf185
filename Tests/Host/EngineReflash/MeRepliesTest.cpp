/** @file
  Answers of the ME's clients, the update-status bits, the version dword
  and the images handed over by the update manager.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "MeImageBuilder.h"
#include "MeReplies.h"
#include "UpdateImages.h"

namespace {

using namespace MeTestImage;
using namespace MeReply;

Zr::ByteView View(const Bytes &B)
{
  return Zr::ByteView(B.data(), B.size());
}

Bytes FwuReply(size_t Size, uint32_t Command, uint32_t Status)
{
  Bytes B(8, 0);
  Put32(B, 0, Command);
  Put32(B, 4, Status);
  B.resize(Size);
  return B;
}

TEST(MeRepliesTest, FirmwareUpdateAnswersAreCheckedForCommandLengthAndStatus)
{
  struct Case {
    const char *What;
    Bytes Reply;
    MeClient::Code (*Parse)(Zr::ByteView);
    MeClient::Code Expected;
  } Cases[] = {
    {"DATA", FwuReply(8, 5, 0), ParseData, MeClient::kOk},
    {"DATA of 4 bytes", FwuReply(4, 5, 0), ParseData, MeClient::kWrongLength},
    {"DATA of 9 bytes", FwuReply(9, 5, 0), ParseData, MeClient::kWrongLength},
    {"DATA with another command", FwuReply(8, 3, 0), ParseData, MeClient::kWrongCommand},
    {"DATA refused by the ME", FwuReply(8, 5, 2), ParseData, MapFirmwareUpdateStatus(2)},
    {"START", FwuReply(24, 3, 0), ParseStart, MeClient::kOk},
    {"short START", FwuReply(8, 3, 0), ParseStart, MeClient::kWrongLength},
    {"unknown status", FwuReply(24, 3, 0xDEAD), ParseStart, MeClient::kInvalidArgument},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(C.Parse(View(C.Reply)), C.Expected) << C.What;
  }
  EXPECT_NE(MapFirmwareUpdateStatus(2), MeClient::kOk);
}

TEST(MeRepliesTest, AnUpdateEndsWellOnlyWhenTheFinalStatusIsZero)
{
  UINT32 Reset = 0;
  Bytes Done = FwuReply(28, 7, 0);
  Put32(Done, 8, 2);
  EXPECT_EQ(ParseEnd(View(Done), &Reset), MeClient::kOk);
  EXPECT_EQ(Reset, 2u);
  EXPECT_NE(ParseEnd(View(FwuReply(28, 7, 1)), &Reset), MeClient::kOk);
  EXPECT_EQ(ParseEnd(View(FwuReply(28, 6, 0)), &Reset), MeClient::kWrongCommand);
  EXPECT_EQ(ParseEnd(View(FwuReply(24, 7, 0)), &Reset), MeClient::kWrongLength);
}

TEST(MeRepliesTest, GetInfoListsAtMostTwentyPartitionsThatAreThere)
{
  MeImage::ListedPartition Listed[kMaxListedPartitions];
  UINTN Count = 0;
  Bytes Reply = FwuReply(kGetInfoReplySize, 27, 0);
  Put32(Reply, 20, 2);
  Put32(Reply, 24, Name("FTPR"));
  Put32(Reply, 24 + 48, Name("LOCL"));
  Put32(Reply, 24 + 48 + 24, 3);
  ASSERT_EQ(ParseGetInfo(View(Reply), Listed, &Count), MeClient::kOk);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(Listed[1].Name, Name("LOCL"));
  EXPECT_EQ(Listed[1].InstanceId, 3u);

  Put32(Reply, 20, 21);
  EXPECT_EQ(ParseGetInfo(View(Reply), Listed, &Count), MeClient::kTooManyPartitions);
  // A short answer cannot hold the entries its count claims.
  Put32(Reply, 20, 20);
  Reply.resize(24 + 48 * 5);
  EXPECT_EQ(ParseGetInfo(View(Reply), Listed, &Count), MeClient::kWrongLength);
  EXPECT_EQ(Count, 0u);
}

TEST(MeRepliesTest, MkhiAndFileAnswers)
{
  MeImage::MeVersion V{};
  Bytes Version(kImageVersionReplySize, 0);
  Put32(Version, 4, 1);
  Put16(Version, 20, 14);
  Put16(Version, 26, 1270);
  ASSERT_EQ(ParseImageVersion(View(Version), &V), MeClient::kOk);
  EXPECT_EQ(V.Major, 14);
  EXPECT_EQ(V.Build, 1270);
  Put32(Version, 4, 2);
  EXPECT_NE(ParseImageVersion(View(Version), &V), MeClient::kOk);
  Version.resize(40);
  Put32(Version, 4, 1);
  EXPECT_EQ(ParseImageVersion(View(Version), &V), MeClient::kWrongLength);

  UINT32 Rule = 0;
  Bytes RuleReply(13, 0);
  RuleReply[8] = 4;
  Put32(RuleReply, 9, 1);
  ASSERT_EQ(ParseMkhiRule(View(RuleReply), &Rule), MeClient::kOk);
  EXPECT_EQ(Rule, 1u);
  RuleReply[8] = 5;
  EXPECT_NE(ParseMkhiRule(View(RuleReply), &Rule), MeClient::kOk);
  RuleReply[8] = 4;
  RuleReply[3] = 129;
  EXPECT_EQ(ParseMkhiRule(View(RuleReply), &Rule), MeClient::kPartitionNotFound);

  Bytes File(8, 0);
  Put16(File, 0, 1);
  Put16(File, 2, 4);
  EXPECT_EQ(ParseFileWrite(View(File)), MeClient::kOk);
  Put32(File, 4, 9);
  EXPECT_EQ(ParseFileWrite(View(File)), MeClient::kFileWriteRefused);
  Put16(File, 0, 2);
  EXPECT_EQ(ParseFileWrite(View(File)), MeClient::kWrongCommand);

  UINT8 First = 0, Pdt = 0;
  Bytes Hub(10, 0);
  Put32(Hub, 4, 2);
  Hub[8] = 0x11;
  Hub[9] = 0x03;
  ASSERT_EQ(ParseSensorHub(View(Hub), &First, &Pdt), MeClient::kOk);
  EXPECT_EQ(Pdt, 0x03);
  Hub.resize(9);
  EXPECT_EQ(ParseSensorHub(View(Hub), &First, &Pdt), MeClient::kWrongLength);
}

TEST(MeRepliesTest, UpdateProgressBits)
{
  struct {
    UINT32 Hfsts2;
    BOOLEAN InProgress;
    UINT32 Percent;
  } Cases[] = {
    {0x70000000 | (42u << 16), TRUE, 42},
    {0x70000000 | (100u << 16), TRUE, 0},           // 100 without the done bit
    {0x70000000 | (100u << 16) | BIT23, FALSE, 0},  // done
    {0x50000000 | (42u << 16), FALSE, 0},           // not updating
  };
  for (const auto &C : Cases) {
    UINT32 Percent = 0xFF;
    EXPECT_EQ(UpdateInProgress(C.Hfsts2, &Percent), C.InProgress) << std::hex << C.Hfsts2;
    if (C.InProgress) {
      EXPECT_EQ(Percent, C.Percent);
    }
  }
}

TEST(MeRepliesTest, VersionDword)
{
  EXPECT_EQ(VersionDword({14, 0, 40, 1270}), 0x0E280C46u);
  EXPECT_EQ(VersionDword({14, 7, 0, 12345}), 0x0E000000u);  // minor left out, build above 9999 is 0
  EXPECT_EQ(DecimalToBcd16(1270), 0x1270);
  EXPECT_EQ(DecimalToBcd16(10000), 0);
}

ZR_UPDATE_IMAGE_HEADER *Header(Bytes &B)
{
  return reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(B.data());
}

Bytes UpdateImage(uint32_t HeaderSize, uint32_t ImageSize, size_t Buffer)
{
  Bytes B(Buffer, 0);
  Put32(B, 16, HeaderSize);
  Put32(B, 24, ImageSize);
  return B;
}

TEST(MeRepliesTest, PayloadsStayInsideTheImage)
{
  Bytes Good = UpdateImage(1024, 4096, 4096);
  EXPECT_EQ(UpdateImages::PayloadAfterHeader(Header(Good)).Size(), 3072u);
  Bytes HeaderTooLarge = UpdateImage(8192, 4096, 4096);
  EXPECT_TRUE(UpdateImages::PayloadAfterHeader(Header(HeaderTooLarge)).Empty());
  Bytes HeaderTooSmall = UpdateImage(8, 4096, 4096);
  EXPECT_TRUE(UpdateImages::PayloadAfterHeader(Header(HeaderTooSmall)).Empty());
}

Bytes PdtEntry(uint32_t Strap, Bytes Data)
{
  Bytes B(32, 0);
  Put32(B, 16, 32);
  Put32(B, 24, static_cast<uint32_t>(32 + Data.size()));
  Put32(B, 28, Strap);
  B.insert(B.end(), Data.begin(), Data.end());
  return B;
}

Bytes PdtBundle(std::vector<Bytes> Entries)
{
  Bytes B(288, 0);
  for (const Bytes &E : Entries) {
    B.insert(B.end(), E.begin(), E.end());
  }
  Put32(B, 16, 32);
  Put32(B, 24, static_cast<uint32_t>(B.size()));
  return B;
}

TEST(MeRepliesTest, CalibrationBundleEntriesAreWalkedOnlyWhileSound)
{
  Bytes Bundle = PdtBundle({PdtEntry(0, {0xA0, 0x01, 0x02}), PdtEntry(1, {0xB0, 0x1A})});
  ASSERT_TRUE(UpdateImages::IsPdtBundleSound(View(Bundle)));
  UINTN Offset = 0;
  UpdateImages::PdtEntry Entry;
  ASSERT_EQ(UpdateImages::NextPdtEntry(View(Bundle), &Offset, &Entry), UpdateImages::WalkStep::Entry);
  EXPECT_EQ(Entry.Strap, 0u);
  EXPECT_EQ(Entry.Data.Size(), 3u);
  ASSERT_EQ(UpdateImages::NextPdtEntry(View(Bundle), &Offset, &Entry), UpdateImages::WalkStep::Entry);
  EXPECT_EQ(Entry.Strap, 1u);
  EXPECT_EQ(Entry.Data[1], 0x1A);
  EXPECT_EQ(UpdateImages::NextPdtEntry(View(Bundle), &Offset, &Entry), UpdateImages::WalkStep::End);

  struct {
    const char *What;
    size_t Offset;
    uint32_t Value;
  } Spoils[] = {
    {"entry of size 0", 288 + 24, 0},
    {"entry larger than the bundle", 288 + 24, 0x10000},
    {"entry header larger than the entry", 288 + 16, 64},
    {"no version byte", 288 + 24, 33},
    {"second entry of size 0", 288 + 35 + 24, 0},
  };
  for (const auto &S : Spoils) {
    Bytes Broken = Bundle;
    Put32(Broken, S.Offset, S.Value);
    EXPECT_FALSE(UpdateImages::IsPdtBundleSound(View(Broken))) << S.What;
  }
}

}  // namespace
