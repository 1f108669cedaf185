/** @file
  System-information texts of setup by item number: each item is the form
  string that the setup driver's item map names.
**/

#include "SetupPlatform.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SetupFormsetHandle.h>
}

namespace {

EFI_STATUS EFIAPI SetInfoString(UINT32 ItemId, CHAR16 *Text)
{
  if (Text == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_SETUP_ITEM_STRING_MAP_PROTOCOL *Map = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrSetupItemStringMapProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Map));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HII_HANDLE Handle = nullptr;
  EFI_STRING_ID StringId = 0;
  Status = Map->LookupItemString(ItemId, &Handle, &StringId);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // No language: the text stands in every language of the package list.
  if (HiiSetString(Handle, StringId, Text, nullptr) == 0) {
    return EFI_DEVICE_ERROR;
  }
  DEBUG((DEBUG_VERBOSE, "ZR-SETUP item %u: %s\n", ItemId, Text));
  return EFI_SUCCESS;
}

}  // namespace

namespace SetupPlatform {
constinit ZR_SETUP_INFO_STRING_PROTOCOL gInfoStrings = {SetInfoString};
}
