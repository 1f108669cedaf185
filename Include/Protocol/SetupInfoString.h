/** @file
  The platform's system-information texts of setup, by item number. No This
  pointer; the text is copied.
**/

#ifndef ZR_PROTOCOL_SETUP_INFO_STRING_H_
#define ZR_PROTOCOL_SETUP_INFO_STRING_H_

#include <Uefi.h>

#define ZR_SETUP_INFO_STRING_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x5B1C7A3E, 0x9D42, 0x4F6B,                                                                                        \
    {                                                                                                                  \
      0x8E, 0x21, 0x3A, 0x7C, 0x90, 0x4D, 0x16, 0xE8                                                                   \
    }                                                                                                                  \
  }

/// Items set by the system's deliverables.
#define ZR_SETUP_INFO_COVER_HISTORY     124  ///< "Last Cover Removal and Count"
#define ZR_SETUP_INFO_MANUFACTURING_LOG 130  ///< the POST-error log of manufacturing

typedef EFI_STATUS(EFIAPI *ZR_SET_INFO_STRING)(UINT32 ItemId, CHAR16 *Text);

typedef struct {
  ZR_SET_INFO_STRING SetInfoString;
} ZR_SETUP_INFO_STRING_PROTOCOL;

extern EFI_GUID gZrSetupInfoStringProtocolGuid;

#endif
