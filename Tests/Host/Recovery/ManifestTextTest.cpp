/** @file
  The text of "recovery.mft": agent version, non-entry lines and entry fields.
**/

#include <gtest/gtest.h>

#include <string>

#include "ManifestText.h"

namespace {

using namespace Recovery;

Zr::ByteView Bytes(const std::string &Text)
{
  return Zr::ByteView(reinterpret_cast<const UINT8 *>(Text.data()), Text.size());
}

Zr::Span<CONST CHAR16> Chars(const std::u16string &Text)
{
  return Zr::Span<CONST CHAR16>(reinterpret_cast<const CHAR16 *>(Text.data()), Text.size());
}

TEST(AgentVersion, FoundAnywhereTakenModulo65536AndOnlyInLongManifests)
{
  struct Case {
    std::string Manifest;
    UINT16 Version;
  } Cases[] = {
    {"header line\nagent_version=7\n", 7},
    {"x agent_version=65537 and more text", 1},
    {"no version in this manifest at all\n", 0},
    {"agent_version=9", 0},                    // 15 bytes: not searched
    {"agent_version=12", 12},                  // 16 bytes
    {"agent_version=   5 ..............", 0},  // the number follows at once
    {"agent_version=99999999999999999999999", static_cast<UINT16>(0)},
  };
  // 10^23 - 1 modulo 65536, computed the long way.
  UINT32 Expected = 0;
  for (int Digit = 0; Digit < 23; Digit++) {
    Expected = (Expected * 10 + 9) & 0xFFFF;
  }
  Cases[6].Version = static_cast<UINT16>(Expected);
  for (const Case &Entry : Cases) {
    EXPECT_EQ(FindAgentVersion(Bytes(Entry.Manifest)), Entry.Version) << Entry.Manifest;
  }
}

TEST(ManifestBody, StartsAfterTheFirstLineFeed)
{
  UINTN Offset = 0;
  EXPECT_TRUE(FindBodyStart(Chars(u"head\r\nline"), &Offset));
  EXPECT_EQ(Offset, 6u);
  EXPECT_FALSE(FindBodyStart(Chars(u"no line feed"), &Offset));
}

TEST(ManifestBody, BlankAndVersionLinesAreNotEntriesButOtherTextStops)
{
  struct Case {
    std::u16string Text;
    UINTN Skipped;
  } Cases[] = {
    {u"\n\r\n  \t\nabc 1 2", 7},
    {u"agent_version=4\r\nabc", 17},
    {u"  agent_version=4  \n", 20},
    {u"agent_version=\n", 0},
    {u"agent_version=4x\n", 0},
    {u"garbage line\n", 0},
    {u"   ", 3},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(SkipNonEntryLines(Chars(Entry.Text)), Entry.Skipped) << std::string(Entry.Text.begin(), Entry.Text.end());
  }
}

TEST(HexToBytes, HighNibbleFirstOddDigitAndShortRoom)
{
  UINT8 Buffer[4] = {};
  UINTN Size = sizeof(Buffer);
  ASSERT_EQ(HexToBytes(Chars(u"0aBc7"), Buffer, &Size), EFI_SUCCESS);
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(Buffer[0], 0x0A);
  EXPECT_EQ(Buffer[1], 0xBC);
  EXPECT_EQ(Buffer[2], 0x70);

  Size = 2;
  EXPECT_EQ(HexToBytes(Chars(u"00112233"), Buffer, &Size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 4u);
}

TEST(EntryFields, DigestOf65DigitsIsTooLongAndSizesMustFit)
{
  DecodedEntry Entry;
  std::u16string Digest(64, u'f');
  ASSERT_EQ(DecodeEntryFields(Chars(Digest), Chars(u"1234"), &Entry), EFI_SUCCESS);
  EXPECT_EQ(Entry.Digest[31], 0xFF);
  EXPECT_EQ(Entry.Size, 1234u);

  EXPECT_EQ(DecodeEntryFields(Chars(Digest + u"f"), Chars(u"1"), &Entry), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(DecodeEntryFields(Chars(Digest), Chars(u"18446744073709551615"), &Entry), EFI_SUCCESS);
  EXPECT_EQ(DecodeEntryFields(Chars(Digest), Chars(u"18446744073709551616"), &Entry), EFI_INVALID_PARAMETER);
  EXPECT_EQ(DecodeEntryFields(Chars(Digest), Chars(u""), &Entry), EFI_INVALID_PARAMETER);
}

}  // namespace
