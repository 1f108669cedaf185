/** @file
  The platform's confirmation dialogs: wait for a key, retype a random code.
**/

#ifndef ZR_PROTOCOL_CONFIRM_DIALOG_H_
#define ZR_PROTOCOL_CONFIRM_DIALOG_H_

#include <Uefi.h>

#define ZR_CONFIRM_DIALOG_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0x3846CF22, 0xBDB7, 0x4416,                                                                                        \
    {                                                                                                                  \
      0x8B, 0xA2, 0x36, 0x89, 0x2F, 0xC8, 0xA9, 0x27                                                                   \
    }                                                                                                                  \
  }

/// Shows the lines and returns once one of Keys was pressed; KeyIndex tells which.
typedef EFI_STATUS(EFIAPI *ZR_CONFIRM_SHOW_KEY_WAIT_MESSAGE)(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount,
                                                             EFI_INPUT_KEY *Keys, UINTN KeyCount, UINTN Reserved1,
                                                             UINTN Reserved2, UINTN *KeyIndex, UINT8 Flag);

/// Shows a random code of Digits digits; EFI_SUCCESS only when the user typed it back.
typedef EFI_STATUS(EFIAPI *ZR_CONFIRM_WITH_RANDOM_CODE)(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, CHAR16 *Prompt,
                                                        UINTN Digits, UINTN Style, UINTN Reserved, UINT64 Option,
                                                        UINT8 Flag, UINTN Attempts);

typedef struct {
  ZR_CONFIRM_SHOW_KEY_WAIT_MESSAGE ShowKeyWaitMessage;
  ZR_CONFIRM_WITH_RANDOM_CODE ConfirmWithRandomCode;
} ZR_CONFIRM_DIALOG_PROTOCOL;

extern EFI_GUID gZrConfirmDialogProtocolGuid;

#endif
