/** @file
  Texts of POST error codes: the providers in handle order (one that does
  not own a code lets the next answer), then the own table with the
  support address behind its footers, then an item made from the code; and
  the item text of a record that carries a code.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "PostError.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ErrorMessageText.h>
#include <Protocol/PostErrorRecordText.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::Text;

constexpr UINT32 kProviderCode = 0xF0B4B401;

CHAR16 *Copy(const char16_t *Value)
{
  return static_cast<CHAR16 *>(AllocateCopyPool((std::char_traits<char16_t>::length(Value) + 1) * 2, Value));
}

/// A provider that owns nothing.
EFI_STATUS EFIAPI OwnsNothing(UINT32, CHAR8 *, CHAR16 **, CHAR16 **, CHAR16 **)
{
  return EFI_UNSUPPORTED;
}

/// A provider that owns one code and fills only the pointers it is given.
EFI_STATUS EFIAPI OwnsOne(UINT32 Code, CHAR8 *, CHAR16 **Description, CHAR16 **Item, CHAR16 **Footer)
{
  if (Code != kProviderCode) {
    return EFI_UNSUPPORTED;
  }
  for (auto [Out, Value] : {std::pair{Description, u"provider description"}, std::pair{Item, u"provider item"},
                            std::pair{Footer, u"provider footer"}}) {
    if (Out != nullptr) {
      *Out = Copy(Value);
    }
  }
  return EFI_SUCCESS;
}

class MessageTextTest : public FirmwareTest {
protected:
  MessageTextTest()
  {
    std::vector<std::u16string> Texts(STR_ITEM_TEST_HALT, u"");
    Texts[0] = u"English";
    Texts[STR_UNKNOWN_CODE - 1] = u"Unknown error code";
    Texts[STR_ITEM_RTC - 1] = u"Real-Time Clock Power Loss (005)";
    Texts[STR_DESC_RTC - 1] = u"The system time is invalid.\r\n";
    Texts[STR_FOOTER_REBOOT - 1] = u"For more information, please visit:  ";
    Texts[STR_ITEM_HDD3 - 1] = u"Hard Disk 3 (309)";
    PostError::SetHiiHandle(Fw().Hii().AddStrings(gEfiCallerIdGuid, {{"en-US", Texts}}));
    Fw().SetPlatformLang("en-US");
  }
  ~MessageTextTest() override { PostError::SetHiiHandle(nullptr); }

  struct Texts {
    std::u16string Description, Item, Footer;
  };
  static Texts Lookup(UINT32 Code)
  {
    CHAR16 *Description = nullptr;
    CHAR16 *Item = nullptr;
    CHAR16 *Footer = nullptr;
    EXPECT_EQ(PostError::LookupErrorMessage(Code, nullptr, &Description, &Item, &Footer), EFI_SUCCESS);
    Texts Out = {Text(Description), Text(Item), Text(Footer)};
    for (CHAR16 *Each : {Description, Item, Footer}) {
      if (Each != nullptr) {
        FreePool(Each);
      }
    }
    return Out;
  }
};

TEST_F(MessageTextTest, ProvidersFirstThenTheOwnTableThenTheCode)
{
  ZR_ERROR_MESSAGE_TEXT_PROTOCOL First = {OwnsNothing};
  ZR_ERROR_MESSAGE_TEXT_PROTOCOL Second = {OwnsOne};
  Fw().Install(gZrErrorMessageTextProtocolGuid, &First);
  Fw().Install(gZrErrorMessageTextProtocolGuid, &Second);

  Texts Provided = Lookup(kProviderCode);
  EXPECT_EQ(Provided.Item, u"provider item");
  EXPECT_EQ(Provided.Footer, u"provider footer");

  Texts Own = Lookup(0xF0848000);
  EXPECT_EQ(Own.Description, u"The system time is invalid.\r\n");
  EXPECT_EQ(Own.Item, u"Real-Time Clock Power Loss (005)");
  EXPECT_EQ(Own.Footer, u"For more information, please visit:  http://www.zr.example/support");

  Texts Unknown = Lookup(0xF0991234);
  EXPECT_EQ(Unknown.Description, u"");
  EXPECT_EQ(Unknown.Item, u"Unknown error code : F0991234");
  EXPECT_EQ(Unknown.Footer, u"");
}

TEST_F(MessageTextTest, RecordsGiveTheItemOfTheirCode)
{
  ASSERT_EQ(PostError::InstallPostErrorRecordText(), EFI_SUCCESS);
  ZR_POST_ERROR_RECORD_TEXT_PROTOCOL *RecordText = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&gZrPostErrorRecordTextProtocolGuid, nullptr, reinterpret_cast<VOID **>(&RecordText)),
            EFI_SUCCESS);
  struct Case {
    UINT8 Kind;
    UINT32 Code;
    EFI_STATUS Status;
    std::u16string Item;
  };
  const Case Cases[] = {
    {6, 0xF0858002, EFI_SUCCESS, u"Hard Disk 3 (309)"},
    {5, 0xF0858002, EFI_UNSUPPORTED, u""},
    {6, 0x80858002, EFI_NOT_FOUND, u""},
  };
  for (const Case &Each : Cases) {
    SCOPED_TRACE(Each.Kind);
    UINT8 Record[16] = {Each.Kind};
    memcpy(Record + ZR_POST_ERROR_RECORD_CODE_OFFSET, &Each.Code, sizeof(Each.Code));
    CHAR16 *Item = nullptr;
    EXPECT_EQ(RecordText->GetRecordItemText(Record, const_cast<CHAR8 *>("en-US"), &Item), Each.Status);
    EXPECT_EQ(Text(Item), Each.Item);
    if (Item != nullptr) {
      FreePool(Item);
    }
  }
  CHAR16 *Item = nullptr;
  EXPECT_EQ(RecordText->GetRecordItemText(nullptr, nullptr, &Item), EFI_INVALID_PARAMETER);
}

}  // namespace
