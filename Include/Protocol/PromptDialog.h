/** @file
  The platform's prompt dialog: asks for a text (hidden for passwords) and
  shows messages with buttons. Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_PROMPT_DIALOG_H_
#define ZR_PROTOCOL_PROMPT_DIALOG_H_

#include <Uefi.h>

#define ZR_PROMPT_DIALOG_PROTOCOL_GUID                                                                                 \
  {                                                                                                                    \
    0x6CFCB09A, 0xA74D, 0x4CC2,                                                                                        \
    {                                                                                                                  \
      0xB5, 0x80, 0x50, 0xE5, 0x68, 0x79, 0x88, 0xCF                                                                   \
    }                                                                                                                  \
  }

/// Text comes back in a pool buffer of *Length characters (NUL behind them)
/// that the caller wipes and frees; EFI_ABORTED when the user cancels.
typedef EFI_STATUS(EFIAPI *ZR_PROMPT_FOR_TEXT)(CHAR16 *Title, UINT8 LineCount, CHAR16 **Lines, UINT8 Hidden,
                                               UINT16 MaxLength, UINT16 *Length, CHAR16 **Text);

typedef EFI_STATUS(EFIAPI *ZR_PROMPT_SHOW_MESSAGE)(CHAR16 *Title, UINT8 LineCount, CHAR16 **Lines, UINT8 ButtonCount,
                                                   CHAR16 **Buttons, UINT16 DefaultButton, UINT64 Reserved);

typedef struct {
  ZR_PROMPT_FOR_TEXT PromptForText;    ///< slot 0
  ZR_PROMPT_SHOW_MESSAGE ShowMessage;  ///< slot 1
} ZR_PROMPT_DIALOG_PROTOCOL;

extern EFI_GUID gZrPromptDialogProtocolGuid;

#endif
