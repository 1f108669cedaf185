/** @file
  The texts of the system-information page, the bounded SMBIOS access
  under them, and the mapping of the board's platform-support record.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <string>
#include <vector>

#include "SystemInfoText.h"

namespace {

using Bytes = std::vector<UINT8>;

std::u16string Text(const CHAR16 *Value)
{
  return std::u16string(reinterpret_cast<const char16_t *>(Value));
}
std::string Ascii(Zr::ByteView View)
{
  return std::string(reinterpret_cast<const char *>(View.Data()), View.Size());
}

/// A type 1 record: product name string 1 at 5, serial number string 2 at 7.
Bytes SystemRecord(const std::string &Strings)
{
  Bytes Record(0x1B, 0);
  Record[0] = 1;
  Record[1] = 0x1B;
  Record[5] = 1;
  Record[7] = 2;
  Record.insert(Record.end(), Strings.begin(), Strings.end());
  return Record;
}

TEST(SystemInfoTextTest, RecordSizeEndsAtTheDoubleNulInsideTheLimit)
{
  Bytes Record = SystemRecord(std::string("ZrBook\0SN1\0\0", 12));
  EXPECT_EQ(SmbiosRecordSize(Record.data(), Record.size()), Record.size());
  EXPECT_EQ(SmbiosRecordSize(Record.data(), Record.size() - 1), 0u);  // no end inside the limit

  Bytes NoStrings = {127, 4, 0xFE, 0xFF, 0, 0};
  EXPECT_EQ(SmbiosRecordSize(NoStrings.data(), NoStrings.size()), 6u);
  Bytes BadLength = {1, 2, 0, 0, 0, 0};
  EXPECT_EQ(SmbiosRecordSize(BadLength.data(), BadLength.size()), 0u);
}

TEST(SystemInfoTextTest, StringsAndFieldsStayInsideTheRecord)
{
  Bytes Record = SystemRecord(std::string("ZrBook\0SN1\0\0", 12));
  SmbiosRecord View{Zr::ByteView(Record.data(), Record.size())};
  EXPECT_EQ(Ascii(View.String(0x05)), "ZrBook");
  EXPECT_EQ(Ascii(View.String(0x07)), "SN1");
  EXPECT_TRUE(View.String(0x06).Empty());  // index 0

  // A string index past the set, or a field past the formatted area.
  Record[5] = 3;
  EXPECT_TRUE(View.String(0x05).Empty());
  EXPECT_TRUE(View.String(0x40).Empty());
  EXPECT_EQ(View.Word(0x40, 0xFFFF), 0xFFFF);

  // A record shorter than a field: the field reads as absent, not as the
  // string bytes behind the formatted area.
  Bytes Short = {4, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 0};
  SmbiosRecord ShortView{Zr::ByteView(Short.data(), Short.size())};
  EXPECT_EQ(ShortView.Word(0x16), 0);
  EXPECT_TRUE(ShortView.String(0x10).Empty());

  // Strings without their terminator at the end of the view.
  Bytes Cut = SystemRecord("ZrBook");
  SmbiosRecord CutView{Zr::ByteView(Cut.data(), Cut.size())};
  EXPECT_TRUE(CutView.String(0x05).Empty());
}

TEST(SystemInfoTextTest, CacheSizes)
{
  struct Case {
    UINT16 Word;
    const char16_t *Shown;
  } Cases[] = {
    {0x0500, u"1280 KB"}, {0x0800, u"2 MB"}, {0x8060, u"6 MB"}, {0x0000, u"0"}, {0x0030, u"48 KB"},
  };
  for (const Case &Each : Cases) {
    CHAR16 Out[24];
    FormatCacheSize(CacheSizeKb(Each.Word), Out, 24);
    EXPECT_EQ(Text(Out), Each.Shown) << Each.Word;
  }
}

TEST(SystemInfoTextTest, HexRightAlignedWithoutLeadingZeros)
{
  struct Case {
    UINT64 Value;
    UINTN Width;
    const char16_t *Shown;
  } Cases[] = {
    {0x1000065, 16, u"         1000065"},
    {0xA, 2, u" A"},
    {0, 2, u" 0"},
    {0xFFFFFFFFFFFFFFFFull, 8, u"FFFFFFFFFFFFFFFF"},
  };
  for (const Case &Each : Cases) {
    CHAR16 Out[24];
    FormatHexRight(Each.Value, Each.Width, Out, 24);
    EXPECT_EQ(Text(Out), Each.Shown);
  }
}

TEST(SystemInfoTextTest, BatteryLineAndMemorySize)
{
  CHAR16 Out[32];
  FormatBatteryLine(7, 0x4A21, Out, 32);
  EXPECT_EQ(Text(Out), u"00007 2017/01/01");

  EXPECT_EQ(MemoryDeviceSizeGb(0xFFFF, 0), 0u);
  EXPECT_EQ(MemoryDeviceSizeGb(0x2000, 0), 8u);
  EXPECT_EQ(MemoryDeviceSizeGb(0x7FFF, 65536), 64u);
  EXPECT_EQ(MemoryDeviceSizeGb(0x8000 | 512, 0), 0u);  // kilobytes: not a slot
}

TEST(SystemInfoTextTest, LongTextsSplitIntoNearlyEqualLines)
{
  EXPECT_EQ(LongTextLineCount(50), 1u);
  EXPECT_EQ(LongTextLineCount(51), 2u);
  ASSERT_EQ(LongTextLineCount(120), 3u);
  for (UINTN Line = 0; Line < 3; Line++) {
    UINTN Start = 0;
    UINTN Count = 0;
    LongTextLine(120, 3, Line, &Start, &Count);
    EXPECT_EQ(Start, 40 * Line);
    EXPECT_EQ(Count, 40u);
  }
  // 101 characters over 3 lines: 34, 34, 33.
  UINTN Start = 0;
  UINTN Count = 0;
  LongTextLine(101, 3, 2, &Start, &Count);
  EXPECT_EQ(Start, 68u);
  EXPECT_EQ(Count, 33u);
}

TEST(SystemInfoTextTest, PlatformSupportBytes)
{
  Bytes Record(31);
  for (UINTN Index = 0; Index < Record.size(); Index++) {
    Record[Index] = static_cast<UINT8>(0x40 + Index);
  }
  UINT8 Support[39];
  memset(Support, 0xEE, sizeof(Support));
  MapPlatformSupport(Zr::ByteView(Record.data(), Record.size()), 0x5A, Zr::MutableByteView(Support));
  EXPECT_EQ(Support[0], 0x46);
  EXPECT_EQ(Support[8], 0x40);
  EXPECT_EQ(Support[16], 0x49);
  EXPECT_EQ(Support[26], 0x53);
  EXPECT_EQ(Support[27], 0x5A);
  EXPECT_EQ(Support[35], 0x5C);
  EXPECT_EQ(Support[37], 0x5E);
  for (UINTN Zero : {2, 3, 4, 5, 6, 10, 13, 31, 38}) {
    EXPECT_EQ(Support[Zero], 0) << Zero;
  }

  RefreshPlatformSupport(Zr::ByteView(Record.data(), Record.size()), Zr::MutableByteView(Support));
  EXPECT_EQ(Support[31], 0x57);
  EXPECT_EQ(Support[36], 0x5D);
}

}  // namespace
