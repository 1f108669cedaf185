/** @file
  The configuration-request header and the hex texts.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>

#include "ConfigForms.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

// GUID 01020304-0506-0708-090A-0B0C0D0E0F10 in memory order, name "ZR_TAGS".
const std::u16string kGuidDigits = u"0403020106050807090A0B0C0D0E0F10";
const std::u16string kNameDigits = u"005A0052005F0054004100470053";

std::u16string Header(const std::u16string &Guid, const std::u16string &Name, const std::u16string &Rest)
{
  return u"GUID=" + Guid + u"&NAME=" + Name + Rest;
}

class ConfigHeaderTest : public FirmwareTest {
protected:
  EFI_STATUS Parse(const std::u16string &Request)
  {
    return ParseConfigHeader(reinterpret_cast<CONST CHAR16 *>(Request.c_str()), Request.size(), &Guid, &Name);
  }
  void TearDown() override
  {
    if (Name != nullptr) {
      FreePool(Name);
    }
    FirmwareTest::TearDown();
  }

  EFI_GUID Guid{};
  CHAR16 *Name = nullptr;
};

TEST_F(ConfigHeaderTest, TakesGuidInMemoryOrderAndName)
{
  ASSERT_EQ(Parse(Header(kGuidDigits, kNameDigits, u"&PATH=0104&OFFSET=0&WIDTH=2")), EFI_SUCCESS);
  EFI_GUID Expected = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
  EXPECT_TRUE(CompareGuid(&Guid, &Expected));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(Name)), u"ZR_TAGS");
}

TEST_F(ConfigHeaderTest, RefusesMalformedHeaders)
{
  struct Case {
    const char *Why;
    std::u16string Request;
  } Cases[] = {
    {"31 GUID digits", Header(kGuidDigits.substr(1), kNameDigits, u"&PATH=0104")},
    {"33 GUID digits", Header(kGuidDigits + u"0", kNameDigits, u"&PATH=0104")},
    {"name runs to the end", Header(kGuidDigits, kNameDigits, u"")},
    {"name digit not hex", Header(kGuidDigits, u"005A00G2", u"&PATH=0104")},
    {"GUID digit not hex", Header(u"X" + kGuidDigits.substr(1), kNameDigits, u"&PATH=0104")},
    {"no NAME tag", u"GUID=" + kGuidDigits + u"&NAMX=" + kNameDigits + u"&PATH=0104"},
    {"too short", u"GUID=" + kGuidDigits + u"&NA"},
    {"empty", u""},
  };
  for (const Case &Each : Cases) {
    EXPECT_EQ(Parse(Each.Request), EFI_INVALID_PARAMETER) << Each.Why;
    EXPECT_EQ(Name, nullptr) << Each.Why;
  }
}

TEST_F(ConfigHeaderTest, LengthBoundsTheWalk)
{
  // The same text is valid in full but not when the caller's length stops
  // before the '&' that ends the name.
  std::u16string Request = Header(kGuidDigits, kNameDigits, u"&PATH=0104");
  UINTN Cut = Request.find(u"&PATH");
  EXPECT_EQ(ParseConfigHeader(reinterpret_cast<CONST CHAR16 *>(Request.c_str()), Cut, &Guid, &Name),
            EFI_INVALID_PARAMETER);
}

TEST_F(ConfigHeaderTest, HexRoundTrip)
{
  UINT8 Bytes[] = {0x0A, 0xFF};
  CHAR16 Text[5];
  UINTN Count = 4;
  EXPECT_EQ(BytesToHex(Text, &Count, Bytes, 2), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Count, 5u);
  ASSERT_EQ(BytesToHex(Text, &Count, Bytes, 2), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(Text)), u"0AFF");

  UINT8 Back[2] = {};
  UINTN ByteCount = 1;
  UINTN Digits = 0;
  EXPECT_EQ(HexToBytes(Back, &ByteCount, reinterpret_cast<CONST CHAR16 *>(u"0aFf&x"), &Digits), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(ByteCount, 2u);
  ASSERT_EQ(HexToBytes(Back, &ByteCount, reinterpret_cast<CONST CHAR16 *>(u"0aFf&x"), &Digits), EFI_SUCCESS);
  EXPECT_EQ(Digits, 4u);
  EXPECT_EQ(Back[0], 0x0A);
  EXPECT_EQ(Back[1], 0xFF);

  // An odd count: the last digit is the high nibble of the last byte.
  ByteCount = 2;
  ASSERT_EQ(HexToBytes(Back, &ByteCount, reinterpret_cast<CONST CHAR16 *>(u"ABC"), nullptr), EFI_SUCCESS);
  EXPECT_EQ(ByteCount, 2u);
  EXPECT_EQ(Back[1], 0xC0);
  EXPECT_EQ(HexToBytes(Back, nullptr, reinterpret_cast<CONST CHAR16 *>(u"AB"), nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
