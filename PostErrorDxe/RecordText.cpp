/** @file
  PostErrorRecordTextProtocol: the item text of a record that carries a code.
**/

#include "PostError.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/PostErrorRecordText.h>
}

namespace PostError {
namespace {

EFI_STATUS EFIAPI GetRecordItemText(CONST UINT8 *Record, CHAR8 *Language, CHAR16 **ItemText)
{
  if ((Record == nullptr) || (ItemText == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Record[0] != ZR_POST_ERROR_RECORD_KIND) {
    return EFI_UNSUPPORTED;
  }
  UINT32 Code = 0;
  Zr::ReadLe(Zr::ByteView(Record, ZR_POST_ERROR_RECORD_CODE_OFFSET + sizeof(UINT32)), ZR_POST_ERROR_RECORD_CODE_OFFSET,
             &Code);
  if (!HasText(Code)) {
    return EFI_NOT_FOUND;
  }
  *ItemText = nullptr;
  LookupErrorMessage(Code, Language, nullptr, ItemText, nullptr);
  return EFI_SUCCESS;
}

constinit ZR_POST_ERROR_RECORD_TEXT_PROTOCOL mRecordText = {GetRecordItemText};

}  // namespace

EFI_STATUS InstallPostErrorRecordText()
{
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrPostErrorRecordTextProtocolGuid, &mRecordText, nullptr);
}

}  // namespace PostError
