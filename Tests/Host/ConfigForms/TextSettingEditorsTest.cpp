/** @file
  The text editors write what the user typed into their own field of the
  browser's copy, cut to the field's length, and touch no other byte.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConfigForms.h"
#include "SetupHandlerSupport.h"

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupFormsets.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/DialogService.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::GuidText;

/// What the input box answers, and the longest text it was told to take.
struct TypedText {
  static inline std::u16string Text;
  static inline UINT16 MaxLength = 0;

  static EFI_STATUS EFIAPI ShowInputBox(CHAR16 *, UINTN, ZR_DIALOG_LINE_ENTRY **, VOID *, UINT16 Max, UINT16 *Length,
                                        CHAR16 **Entered)
  {
    MaxLength = Max;
    *Length = static_cast<UINT16>(Text.size());
    *Entered = static_cast<CHAR16 *>(AllocateCopyPool((Text.size() + 1) * sizeof(CHAR16), Text.c_str()));
    return (*Entered == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }
};

class TextSettingEditorsTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    Fw().Platform().InstallDialogService();
    gSetupMessageHiiHandle = AddEveryMessageText(Fw());
    ZR_DIALOG_SERVICE_PROTOCOL *Service = nullptr;
    ASSERT_EQ(GetDialogService(&Service), EFI_SUCCESS);
    Service->ShowInputBox = TypedText::ShowInputBox;
  }

  /// The browser's copy of a variable, filled with 0xA5.
  std::vector<UINT8> &OpenForm(const EFI_GUID &Vendor, const std::u16string &Name, UINTN Size)
  {
    auto &Copy = Fw().Hii().BrowserData()[{GuidText(Vendor), Name}];
    Copy.assign(Size, 0xA5);
    return Copy;
  }
};

TEST_F(TextSettingEditorsTest, ALongTextFillsItsFieldAndNoMore)
{
  struct Case {
    UINT16 QuestionId;
    EFI_STATUS(EFIAPI *Handler)(ZR_QUESTION_CALLBACK_BLOCK *);
    const EFI_GUID &Vendor;
    std::u16string Variable;
    UINTN Size;
    UINTN Offset;      // bytes
    UINTN FieldChars;  // with the NUL
  } Cases[] = {
    {0x2000, OnEditAssetTag, gZrSetupVariableGuid, u"ZR_TAGS", 324, 0, 81},
    {0x2005, OnEditAssetTag, gZrSetupVariableGuid, u"ZR_TAGS", 324, 162, 81},
    {0x100A, OnEditMachineData, gZrFactoryConfigGuid, u"ZR_MUD", 430, 0, 33},
    {0x100B, OnEditMachineData, gZrFactoryConfigGuid, u"ZR_MUD", 430, 66, 49},
    {0x100C, OnEditMachineData, gZrFactoryConfigGuid, u"ZR_MUD", 430, 164, 49},
    {0x100D, OnEditMachineData, gZrFactoryConfigGuid, u"ZR_MUD", 430, 262, 15},
    {0x100E, OnEditMachineData, gZrFactoryConfigGuid, u"ZR_MUD", 430, 292, 61},
    {0x1009, OnEditBuildId, gZrFactoryConfigGuid, u"BuildId", 112, 0, 55},
  };
  TypedText::Text = std::u16string(300, u'x');
  for (const Case &Each : Cases) {
    std::vector<UINT8> &Copy = OpenForm(Each.Vendor, Each.Variable, Each.Size);
    ZR_QUESTION_CALLBACK_BLOCK Question = QuestionBlock(Each.QuestionId);
    ASSERT_EQ(Each.Handler(&Question), EFI_SUCCESS) << std::hex << Each.QuestionId;
    EXPECT_EQ(TypedText::MaxLength, Each.FieldChars - 1) << std::hex << Each.QuestionId;
    for (UINTN At = 0; At < Each.Size; At++) {
      UINTN Char = (At - Each.Offset) / 2;
      UINT8 Expected = 0xA5;
      if ((At >= Each.Offset) && (Char < Each.FieldChars)) {
        Expected = (Char + 1 < Each.FieldChars) ? (((At - Each.Offset) % 2 == 0) ? 'x' : 0) : 0;
      }
      ASSERT_EQ(Copy[At], Expected) << std::hex << Each.QuestionId << " byte " << std::dec << At;
    }
  }
}

TEST_F(TextSettingEditorsTest, ASpaceClearsTheFieldAndNothingKeepsIt)
{
  std::vector<UINT8> &Copy = OpenForm(gZrSetupVariableGuid, u"ZR_TAGS", 324);
  std::fill(Copy.begin(), Copy.begin() + 162, 0);
  for (UINTN Char = 0; Char < 7; Char++) {
    Copy[2 * Char] = static_cast<UINT8>("OLD-TAG"[Char]);
  }
  const std::vector<UINT8> Before = Copy;
  ZR_QUESTION_CALLBACK_BLOCK Question = QuestionBlock(0x2000);
  TypedText::Text = u"";
  EXPECT_EQ(OnEditAssetTag(&Question), EFI_SUCCESS);
  EXPECT_EQ(Copy, Before);

  TypedText::Text = u" ";
  EXPECT_EQ(OnEditAssetTag(&Question), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(Copy.begin(), Copy.begin() + 162), std::vector<UINT8>(162, 0));
  EXPECT_EQ(std::vector<UINT8>(Copy.begin() + 162, Copy.end()), std::vector<UINT8>(Before.begin() + 162, Before.end()));
}

}  // namespace
