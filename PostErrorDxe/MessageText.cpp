/** @file
  Texts of error codes: the providers first, then the module's own table,
  then an item made from the code.
**/

#include "PostError.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/ErrorMessageText.h>
}

namespace PostError {
namespace {

constexpr EFI_STRING_ID kEmptyText = STRING_TOKEN(STR_EMPTY);
constexpr EFI_STRING_ID kUnknownCode = STRING_TOKEN(STR_UNKNOWN_CODE);
constexpr EFI_STRING_ID kFooterReboot = STRING_TOKEN(STR_FOOTER_REBOOT);
constexpr EFI_STRING_ID kFooterDiagnostics = STRING_TOKEN(STR_FOOTER_DIAGNOSTICS);

constexpr EFI_STRING_ID kHardDiskItems[] = {
  STRING_TOKEN(STR_ITEM_HDD1), STRING_TOKEN(STR_ITEM_HDD2),  STRING_TOKEN(STR_ITEM_HDD3),  STRING_TOKEN(STR_ITEM_HDD4),
  STRING_TOKEN(STR_ITEM_HDD5), STRING_TOKEN(STR_ITEM_HDD6),  STRING_TOKEN(STR_ITEM_HDD7),  STRING_TOKEN(STR_ITEM_HDD8),
  STRING_TOKEN(STR_ITEM_HDD9), STRING_TOKEN(STR_ITEM_HDD10), STRING_TOKEN(STR_ITEM_HDD11), STRING_TOKEN(STR_ITEM_HDD12),
  STRING_TOKEN(STR_ITEM_NVME),
};
constexpr EFI_STRING_ID kTestItems[] = {STRING_TOKEN(STR_ITEM_TEST_TIMEOUT), STRING_TOKEN(STR_ITEM_TEST_PROMPT),
                                        STRING_TOKEN(STR_ITEM_TEST_HALT)};

constexpr ZR_ERROR_MESSAGE_ENTRY Row(UINT32 Code, EFI_STRING_ID Description, EFI_STRING_ID Item, EFI_STRING_ID Footer)
{
  return {Code, Description, Item, Footer, 0};
}

constexpr UINT32 kSmartCode = 0xF0858000;
constexpr UINT32 kTestCode = 0xF0868000;

/// The own table: the clock row, thirteen SMART rows and three test rows.
const ZR_ERROR_MESSAGE_ENTRY *FindOwnRow(UINT32 Code, ZR_ERROR_MESSAGE_ENTRY *Storage)
{
  if (Code == 0xF0848000) {
    *Storage = Row(Code, STRING_TOKEN(STR_DESC_RTC), STRING_TOKEN(STR_ITEM_RTC), kFooterReboot);
    return Storage;
  }
  if ((Code >= kSmartCode) && (Code < kSmartCode + Zr::CountOf(kHardDiskItems))) {
    *Storage = Row(Code, STRING_TOKEN(STR_DESC_SMART), kHardDiskItems[Code - kSmartCode], kFooterDiagnostics);
    return Storage;
  }
  if ((Code >= kTestCode) && (Code < kTestCode + Zr::CountOf(kTestItems))) {
    *Storage = Row(Code, STRING_TOKEN(STR_DESC_TEST), kTestItems[Code - kTestCode], kFooterReboot);
    return Storage;
  }
  return nullptr;
}

constinit EFI_HII_HANDLE mHiiHandle = nullptr;

/// A footer followed by the maker's support address.
CHAR16 *FooterText(EFI_STRING_ID Id, CONST CHAR8 *Language)
{
  Zr::PoolPtr<CHAR16> Footer(ModuleString(Id, Language));
  if (!Footer) {
    return nullptr;
  }
  CONST CHAR16 *Address = static_cast<CONST CHAR16 *>(PcdGetPtr(PcdPostErrorSupportAddress));
  UINTN Size = StrSize(Footer.Get()) + StrLen(Address) * sizeof(CHAR16);
  CHAR16 *Text = static_cast<CHAR16 *>(AllocateZeroPool(Size));
  if (Text != nullptr) {
    StrCpyS(Text, Size / sizeof(CHAR16), Footer.Get());
    StrCatS(Text, Size / sizeof(CHAR16), Address);
  }
  return Text;
}

BOOLEAN AskProviders(UINT32 Code, CONST CHAR8 *Language, CHAR16 **Description, CHAR16 **Item, CHAR16 **Footer)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gZrErrorMessageTextProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    ZR_ERROR_MESSAGE_TEXT_PROTOCOL *Provider = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gZrErrorMessageTextProtocolGuid,
                                      reinterpret_cast<VOID **>(&Provider))) ||
        (Provider == nullptr)) {
      continue;
    }
    if (!EFI_ERROR(Provider->GetMessageText(Code, const_cast<CHAR8 *>(Language), Description, Item, Footer))) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

VOID SetHiiHandle(EFI_HII_HANDLE Handle)
{
  mHiiHandle = Handle;
}

CHAR16 *ModuleString(EFI_STRING_ID Id, CONST CHAR8 *Language)
{
  if (mHiiHandle == nullptr) {
    return nullptr;
  }
  if (Language == nullptr) {
    return GetHiiStringWithFallback(mHiiHandle, Id);
  }
  return HiiGetString(mHiiHandle, Id, Language);
}

EFI_STATUS LookupErrorMessage(UINT32 Code, CONST CHAR8 *Language, CHAR16 **Description, CHAR16 **Item, CHAR16 **Footer)
{
  if (AskProviders(Code, Language, Description, Item, Footer)) {
    return EFI_SUCCESS;
  }
  ZR_ERROR_MESSAGE_ENTRY Storage = {};
  const ZR_ERROR_MESSAGE_ENTRY *Own = FindOwnRow(Code, &Storage);
  if (Description != nullptr) {
    *Description = ModuleString((Own != nullptr) ? Own->DescriptionId : kEmptyText, Language);
  }
  if (Footer != nullptr) {
    *Footer = (Own != nullptr) ? FooterText(Own->FooterId, Language) : ModuleString(kEmptyText, Language);
  }
  if (Item != nullptr) {
    if (Own != nullptr) {
      *Item = ModuleString(Own->ItemId, Language);
    } else {
      Zr::PoolPtr<CHAR16> Unknown(ModuleString(kUnknownCode, Language));
      *Item = CatSPrint(nullptr, u"%s : %08X"_c16, Unknown ? Unknown.Get() : u""_c16, Code);
    }
  }
  return EFI_SUCCESS;
}

}  // namespace PostError
