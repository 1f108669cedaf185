/** @file
  The boot menu's listing rules, labels and order.
**/

#include <gtest/gtest.h>

#include <string>

#include "MenuEntries.h"

namespace {

std::u16string Label(const std::u16string &Prefix, const std::u16string &Description)
{
  CHAR16 Out[Zr::kLabelLimit + 1];
  Zr::BuildMenuLabel(reinterpret_cast<const CHAR16 *>(Prefix.c_str()),
                     reinterpret_cast<const CHAR16 *>(Description.c_str()), Out);
  return std::u16string(reinterpret_cast<const char16_t *>(Out));
}

TEST(MenuLabel, LongLabelsAreCutWithAnEllipsis)
{
  std::u16string Prefix = u"UEFI - ";
  std::u16string Long(80, u'd');
  std::u16string Cut = Label(Prefix, Long);
  EXPECT_EQ(Cut.size(), 71u);
  EXPECT_EQ(Cut.substr(68), u"...");
  EXPECT_EQ(Cut.substr(0, 7), Prefix);

  std::u16string Exact(72 - Prefix.size(), u'x');
  EXPECT_EQ(Label(Prefix, Exact), Prefix + Exact);
  EXPECT_EQ(Label(Prefix, Exact + u"y").size(), 71u);
}

Zr::MenuOptionFacts Listed()
{
  Zr::MenuOptionFacts Facts;
  Facts.Attributes = LOAD_OPTION_ACTIVE;
  Facts.AllowedByPolicy = TRUE;
  return Facts;
}

TEST(MenuListing, Rules)
{
  struct Case {
    const char *Name;
    Zr::MenuOptionFacts Option;
    BOOLEAN Network;
    BOOLEAN LegacyBios;
    BOOLEAN Shown;
  };
  Zr::MenuOptionFacts Inactive = Listed();
  Inactive.Attributes = 0;
  Zr::MenuOptionFacts Member = Inactive;
  Member.Flags = ZR_BOOT_FLAG_GROUP_MEMBER;
  Zr::MenuOptionFacts Ungroupable = Inactive;
  Ungroupable.Flags = ZR_BOOT_FLAG_GROUP_MEMBER | ZR_BOOT_FLAG_NOT_GROUPABLE;
  Zr::MenuOptionFacts Hidden = Listed();
  Hidden.Attributes |= LOAD_OPTION_HIDDEN;
  Zr::MenuOptionFacts TrailerHidden = Listed();
  TrailerHidden.Flags = ZR_BOOT_FLAG_HIDDEN;
  Zr::MenuOptionFacts Refused = Listed();
  Refused.AllowedByPolicy = FALSE;
  Zr::MenuOptionFacts Legacy = Listed();
  Legacy.IsBbs = TRUE;
  Zr::MenuOptionFacts Pxe = Listed();
  Pxe.IsNetwork = TRUE;
  const Case Cases[] = {
    {"active", Listed(), FALSE, FALSE, TRUE},
    {"inactive", Inactive, FALSE, FALSE, FALSE},
    {"inactive group member", Member, FALSE, FALSE, TRUE},
    {"inactive, not groupable", Ungroupable, FALSE, FALSE, FALSE},
    {"hidden attribute", Hidden, FALSE, FALSE, FALSE},
    {"hidden by trailer", TrailerHidden, FALSE, FALSE, FALSE},
    {"refused by policy", Refused, FALSE, FALSE, FALSE},
    {"legacy without CSM", Legacy, FALSE, FALSE, FALSE},
    {"legacy with CSM", Legacy, FALSE, TRUE, TRUE},
    {"disk in the network menu", Listed(), TRUE, FALSE, FALSE},
    {"PXE in the network menu", Pxe, TRUE, FALSE, TRUE},
  };
  for (const Case &Each : Cases) {
    EXPECT_EQ(Zr::ShouldListOption(Each.Option, Each.Network, Each.LegacyBios), Each.Shown) << Each.Name;
  }
  Legacy.IsNetwork = TRUE;
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(Zr::MenuPrefix(Legacy))), u"Legacy N/W - ");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(Zr::MenuPrefix(Listed()))), u"UEFI - ");
}

TEST(MenuOrder, UefiOptionsFirstEachGroupInBootOrder)
{
  UINT16 Order[] = {3, 1, 7, 2};
  UINT16 Scratch[4] = {};
  // 3 and 7 are legacy.
  Zr::StableSplit(Zr::Span<UINT16>(Order), Zr::Span<UINT16>(Scratch),
                  [](UINT16 Number) { return (Number != 3) && (Number != 7); });
  EXPECT_EQ(Order[0], 1);
  EXPECT_EQ(Order[1], 2);
  EXPECT_EQ(Order[2], 3);
  EXPECT_EQ(Order[3], 7);
}

}  // namespace
