/** @file
  The board's regular-expression matcher against the manifest entry grammar
  that the recovery agent hands it.
**/

#include <gtest/gtest.h>

#include <string>

#include "ManifestText.h"
#include "RegexMatcher.h"

namespace {

const CHAR16 *Chars(const std::u16string &Text)
{
  return reinterpret_cast<const CHAR16 *>(Text.c_str());
}

std::u16string Part(const RegexStandIn::Capture &Capture)
{
  return std::u16string(reinterpret_cast<const char16_t *>(Capture.Start), Capture.Length);
}

TEST(RegexMatcher, ManifestEntryGivesItsThreeFieldsAndTheLineEnd)
{
  std::u16string Text = u"0aF9  efi/boot\\bootx64.efi\t 1234 \r\nnext";
  RegexStandIn::Capture Captures[RegexStandIn::kMaxGroups + 1];
  BOOLEAN Matched = FALSE;
  UINTN Groups = 0;
  ASSERT_EQ(RegexStandIn::Search(Chars(Text), reinterpret_cast<const CHAR16 *>(Recovery::kManifestLinePattern),
                                 &Matched, Captures, &Groups),
            EFI_SUCCESS);
  ASSERT_TRUE(Matched);
  EXPECT_EQ(Groups, 3u);
  EXPECT_EQ(Part(Captures[1]), u"0aF9");
  EXPECT_EQ(Part(Captures[2]), u"efi/boot\\bootx64.efi");
  EXPECT_EQ(Part(Captures[3]), u"1234");
  EXPECT_EQ(Part(Captures[0]), u"0aF9  efi/boot\\bootx64.efi\t 1234 \r\n");
}

TEST(RegexMatcher, SearchFindsTheFirstMatchAndReportsNone)
{
  struct Case {
    std::u16string Text;
    bool Matched;
    size_t Start;
  } Cases[] = {
    {u"no entry here\nab  f  1\n", true, 14},
    {u"ab  f\n", false, 0},
    {u"", false, 0},
    {u"zz  path:bad  12\n", false, 0},
  };
  for (const Case &Each : Cases) {
    RegexStandIn::Capture Captures[RegexStandIn::kMaxGroups + 1];
    BOOLEAN Matched = FALSE;
    UINTN Groups = 0;
    ASSERT_EQ(RegexStandIn::Search(Chars(Each.Text), reinterpret_cast<const CHAR16 *>(Recovery::kManifestLinePattern),
                                   &Matched, Captures, &Groups),
              EFI_SUCCESS);
    EXPECT_EQ(Matched, Each.Matched) << std::string(Each.Text.begin(), Each.Text.end());
    if (Each.Matched) {
      EXPECT_EQ(static_cast<size_t>(Captures[0].Start - Chars(Each.Text)), Each.Start);
    }
  }
}

TEST(RegexMatcher, RefusesSyntaxItDoesNotOffer)
{
  for (const char16_t *Pattern : {u"(a)+", u"a|b", u"[[:nope:]]", u"(a", u"a{2}", u"*a"}) {
    RegexStandIn::Capture Captures[RegexStandIn::kMaxGroups + 1];
    BOOLEAN Matched = FALSE;
    UINTN Groups = 0;
    EXPECT_EQ(
      RegexStandIn::Search(Chars(u"aa"), reinterpret_cast<const CHAR16 *>(Pattern), &Matched, Captures, &Groups),
      EFI_INVALID_PARAMETER);
  }
}

}  // namespace
