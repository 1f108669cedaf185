/** @file
  Which form string shows a system-information item: the string of the
  item's formset in that formset's package list, and the answers for items
  the map does not hold.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "ConfigForms.h"

extern "C" {
#include <Guid/ZrSetupFormsets.h>
}

namespace {

class ItemStringMapTest : public Zr::Host::FirmwareTest {};

TEST_F(ItemStringMapTest, ItemsMapToTheStringsOfTheirFormset)
{
  // A list of another driver comes first in the database.
  const EFI_GUID Other = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  EFI_HII_HANDLE First = Fw().Hii().AddStrings(Other, {{"en-US", {u"other"}}});
  SetupFormsetPrivate Records[SetupFormsetCount] = {};
  const EFI_GUID *Guids[SetupFormsetCount] = {&gZrUefiDriversFormsetGuid, &gZrAdvancedFormsetGuid,
                                              &gZrSecurityFormsetGuid, &gZrMainFormsetGuid};
  for (UINTN Index = 0; Index < SetupFormsetCount; Index++) {
    Records[Index].FormsetGuid = *Guids[Index];
    Records[Index].HiiHandle = Fw().Hii().AddStrings(*Guids[Index], {{"en-US", {u"title"}}});
  }
  gSetupFormsets = Records;

  struct Case {
    UINT32 Item;
    EFI_HII_HANDLE Handle;
    EFI_STRING_ID String;
  } Cases[] = {
    {124, Records[2].HiiHandle, 834},
    {0, Records[2].HiiHandle, 1187},
    {1, Records[3].HiiHandle, 867},
    {53, Records[3].HiiHandle, 921},
    {84, Records[3].HiiHandle, 950},
    {85, Records[1].HiiHandle, 685},
    {23, First, 1204},
  };
  for (const Case &Each : Cases) {
    EFI_HII_HANDLE Handle = nullptr;
    EFI_STRING_ID String = 0;
    ASSERT_EQ(LookupItemString(Each.Item, &Handle, &String), EFI_SUCCESS) << Each.Item;
    EXPECT_EQ(Handle, Each.Handle) << Each.Item;
    EXPECT_EQ(String, Each.String) << Each.Item;
  }

  EFI_HII_HANDLE Handle = nullptr;
  EFI_STRING_ID String = 0;
  EXPECT_EQ(LookupItemString(130, &Handle, &String), EFI_NOT_FOUND);
  EXPECT_EQ(LookupItemString(135, &Handle, &String), EFI_NOT_FOUND);
  EXPECT_EQ(LookupItemString(136, &Handle, &String), EFI_INVALID_PARAMETER);
  EXPECT_EQ(LookupItemString(124, nullptr, &String), EFI_INVALID_PARAMETER);
  EXPECT_EQ(LookupItemString(124, &Handle, nullptr), EFI_INVALID_PARAMETER);
  gSetupFormsets = nullptr;
}

}  // namespace
