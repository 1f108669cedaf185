/** @file
  Dotted-decimal text and the static configuration checks.
**/

#include <gtest/gtest.h>

extern "C" {
#include <Library/ZrNetworkSetupLib.h>
}

namespace {

TEST(ParseIpv4Address, AcceptsDottedDecimalWithOptionalPrefix)
{
  struct Case {
    const char *Text;
    bool Valid;
    UINT8 Bytes[4];
  } Cases[] = {
    {"192.168.1.20/24", true, {192, 168, 1, 20}},
    {"0.0.0.0", true, {0, 0, 0, 0}},
    {"255.255.255.255/32", true, {255, 255, 255, 255}},
    {"010.1.1.1", true, {10, 1, 1, 1}},
    {"192.168.1.256", false, {}},
    {"192.168.1", false, {}},
    {"192.168.1.20x", false, {}},
    {"192.168.1.20/33", false, {}},
    {"192.168.1.20/", false, {}},
    {"192..1.2", false, {}},
    {".1.2.3", false, {}},
    {"1.2.3.4.", false, {}},
    {"1.2.3.+4", false, {}},
    {"", false, {}},
    {"99999999999.1.1.1", false, {}},
  };
  for (const Case &Entry : Cases) {
    EFI_IPv4_ADDRESS Address = {{7, 7, 7, 7}};
    EFI_STATUS Status = ParseIpv4Address(Entry.Text, &Address);
    if (Entry.Valid) {
      ASSERT_EQ(Status, EFI_SUCCESS) << Entry.Text;
      EXPECT_EQ(0, memcmp(Address.Addr, Entry.Bytes, 4)) << Entry.Text;
    } else {
      EXPECT_EQ(Status, EFI_INVALID_PARAMETER) << Entry.Text;
      EXPECT_EQ(Address.Addr[0], 7) << "untouched on failure: " << Entry.Text;
    }
  }
}

EFI_IPv4_ADDRESS Ip(UINT8 A, UINT8 B, UINT8 C, UINT8 D)
{
  return EFI_IPv4_ADDRESS{{A, B, C, D}};
}

TEST(StaticIpv4Config, EachRuleGivesItsCode)
{
  struct Case {
    EFI_IPv4_ADDRESS Address, Mask, Gateway;
    EFI_STATUS Expected;
  } Cases[] = {
    {Ip(10, 0, 0, 5), Ip(255, 255, 0, 0), Ip(10, 0, 0, 1), EFI_SUCCESS},
    {Ip(10, 0, 0, 5), Ip(255, 255, 0, 255), Ip(10, 0, 0, 1), ZR_NET_STATUS_BAD_MASK},
    {Ip(10, 0, 0, 5), Ip(0, 0, 0, 0), Ip(10, 0, 0, 1), ZR_NET_STATUS_BAD_MASK},
    {Ip(10, 0, 0, 5), Ip(255, 255, 255, 255), Ip(10, 0, 0, 1), ZR_NET_STATUS_BAD_MASK},
    {Ip(10, 0, 0, 0), Ip(255, 0, 0, 0), Ip(10, 0, 0, 1), ZR_NET_STATUS_ADDRESS_RESERVED},
    {Ip(10, 255, 255, 255), Ip(255, 0, 0, 0), Ip(10, 0, 0, 1), ZR_NET_STATUS_ADDRESS_RESERVED},
    {Ip(10, 0, 0, 5), Ip(255, 255, 0, 0), Ip(10, 0, 255, 255), ZR_NET_STATUS_GATEWAY_RESERVED},
    {Ip(10, 0, 0, 5), Ip(255, 255, 0, 0), Ip(10, 1, 0, 1), ZR_NET_STATUS_GATEWAY_OUTSIDE},
    {Ip(192, 168, 1, 21), Ip(255, 255, 255, 252), Ip(192, 168, 1, 22), EFI_SUCCESS},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(CheckStaticIpv4Config(&Entry.Address, &Entry.Mask, &Entry.Gateway), Entry.Expected);
  }
}

}  // namespace
