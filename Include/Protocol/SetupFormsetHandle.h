/** @file
  SetupFormsetHandleProtocol and SetupItemStringMapProtocol of the setup
  forms driver: how other deliverables find a formset's HII handle and
  the form string of a system-information item.

  Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_SETUP_FORMSET_HANDLE_H_
#define ZR_PROTOCOL_SETUP_FORMSET_HANDLE_H_

#include <Uefi.h>

#define ZR_SETUP_FORMSET_HANDLE_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0x456D3AC5, 0xCAF0, 0x4E4A,                                                                                        \
    {                                                                                                                  \
      0xA0, 0x6C, 0x9E, 0xBE, 0x60, 0xD3, 0xC5, 0xF1                                                                   \
    }                                                                                                                  \
  }
#define ZR_SETUP_ITEM_STRING_MAP_PROTOCOL_GUID                                                                         \
  {                                                                                                                    \
    0xBD5C43F3, 0x7BEB, 0x4764,                                                                                        \
    {                                                                                                                  \
      0x85, 0x5C, 0x22, 0xA1, 0xD7, 0x93, 0xAD, 0xEC                                                                   \
    }                                                                                                                  \
  }

/// The HII handle of a setup formset; NULL for any other GUID.
typedef EFI_HII_HANDLE(EFIAPI *ZR_GET_FORMSET_HII_HANDLE)(EFI_GUID *FormsetGuid);

typedef struct {
  ZR_GET_FORMSET_HII_HANDLE GetFormsetHiiHandle;
} ZR_SETUP_FORMSET_HANDLE_PROTOCOL;

/// The package list and string that show system-information item ItemId.
typedef EFI_STATUS(EFIAPI *ZR_LOOKUP_ITEM_STRING)(UINT32 ItemId, EFI_HII_HANDLE *HiiHandle, EFI_STRING_ID *StringId);

typedef struct {
  ZR_LOOKUP_ITEM_STRING LookupItemString;
} ZR_SETUP_ITEM_STRING_MAP_PROTOCOL;

extern EFI_GUID gZrSetupFormsetHandleProtocolGuid;
extern EFI_GUID gZrSetupItemStringMapProtocolGuid;

#endif
