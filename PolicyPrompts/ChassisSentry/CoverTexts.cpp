/** @file
  The texts of the two cover-removal codes for the POST-error display.
**/

#include "ChassisSentry.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/ErrorMessageText.h>
}

namespace Cover {

extern EFI_HII_HANDLE gHiiHandle;
extern UINT8 gEvaluatedFlags;

namespace {

constexpr UINTN kItemCharacters = 512;

constexpr ZR_ERROR_MESSAGE_ENTRY kRows[] = {
  {kCoverRemovedCode, STRING_TOKEN(STR_COVER_TITLE), STRING_TOKEN(STR_COVER_REMOVED), STRING_TOKEN(STR_COVER_FOOTER),
   0},
  {kCoverRemovedCredentialCode, STRING_TOKEN(STR_COVER_TITLE), STRING_TOKEN(STR_COVER_REMOVED_CREDENTIAL),
   STRING_TOKEN(STR_COVER_FOOTER), 0},
};

// The history line's label; the setup forms show it as their own text.
[[maybe_unused]] constexpr EFI_STRING_ID kHistoryLabel = STRING_TOKEN(STR_COVER_HISTORY);

CHAR16 *Text(EFI_STRING_ID Id, CHAR8 *Language)
{
  return (gHiiHandle != nullptr) ? HiiGetString(gHiiHandle, Id, Language) : nullptr;
}

VOID AppendParagraph(CHAR16 *Item, EFI_STRING_ID Id, CHAR8 *Language)
{
  Zr::PoolPtr<CHAR16> Paragraph(Text(Id, Language));
  if (Paragraph) {
    StrnCatS(Item, kItemCharacters, u"\n\n"_c16, kItemCharacters - StrLen(Item) - 1);
    StrnCatS(Item, kItemCharacters, Paragraph.Get(), kItemCharacters - StrLen(Item) - 1);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GetCoverErrorMessage(UINT32 Code, CHAR8 *Language, CHAR16 **Description, CHAR16 **Item,
                                                  CHAR16 **Footer)
{
  if (Item == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const ZR_ERROR_MESSAGE_ENTRY *Row = nullptr;
  for (const ZR_ERROR_MESSAGE_ENTRY &Entry : kRows) {
    if (Entry.Code == Code) {
      Row = &Entry;
    }
  }
  if (Row == nullptr) {
    return EFI_NOT_FOUND;
  }
  CHAR16 *Buffer = static_cast<CHAR16 *>(AllocateZeroPool(kItemCharacters * sizeof(CHAR16)));
  if (Buffer == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Zr::PoolPtr<CHAR16> First(Text(Row->ItemId, Language));
  if (First) {
    StrnCpyS(Buffer, kItemCharacters, First.Get(), kItemCharacters - 1);
  }
  // The flags of this boot's evaluation: the store's are cleared once the display is ready.
  if ((gEvaluatedFlags & ZR_COVER_FLAG_POWERED_OFF) != 0) {
    AppendParagraph(Buffer, STRING_TOKEN(STR_COVER_POWERED_OFF), Language);
  }
  if ((gEvaluatedFlags & ZR_COVER_FLAG_RTC_POWER_LOSS) != 0) {
    AppendParagraph(Buffer, STRING_TOKEN(STR_COVER_RTC), Language);
  }
  if (gTpmClearedThisBoot) {
    AppendParagraph(Buffer, STRING_TOKEN(STR_COVER_TPM_CLEARED), Language);
  }
  *Item = Buffer;
  if (Description != nullptr) {
    *Description = Text(Row->DescriptionId, Language);
  }
  if (Footer != nullptr) {
    *Footer = Text(Row->FooterId, Language);
  }
  return EFI_SUCCESS;
}

}  // namespace Cover
