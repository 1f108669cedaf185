/** @file
  The platform's list of volume labels that boot menus and the removable-media
  search leave out.

  Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_HIDDEN_VOLUME_LABEL_H_
#define ZR_PROTOCOL_HIDDEN_VOLUME_LABEL_H_

#include <Uefi.h>

#define ZR_HIDDEN_VOLUME_LABEL_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0x7D3EDD82, 0x80E4, 0x49B8,                                                                                        \
    {                                                                                                                  \
      0xB5, 0x6C, 0xA5, 0x81, 0x3F, 0xE4, 0xE3, 0x24                                                                   \
    }                                                                                                                  \
  }

/// Adds Label (LengthWithTerminator characters, NUL included) to the hidden labels.
typedef EFI_STATUS(EFIAPI *ZR_REGISTER_HIDDEN_LABEL)(CHAR16 *Label, UINTN LengthWithTerminator);

/// TRUE when volumes with this NUL-terminated label are hidden.
typedef BOOLEAN(EFIAPI *ZR_IS_LABEL_HIDDEN)(CHAR16 *Label);

typedef struct {
  ZR_REGISTER_HIDDEN_LABEL RegisterHiddenLabel;  ///< slot 0
  ZR_IS_LABEL_HIDDEN IsLabelHidden;              ///< slot 1
} ZR_HIDDEN_VOLUME_LABEL_PROTOCOL;

extern EFI_GUID gZrHiddenVolumeLabelProtocolGuid;

#endif
