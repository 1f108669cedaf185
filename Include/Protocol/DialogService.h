/** @file
  The platform's dialog service: boxes with lines, buttons and progress bars.

  Members take no This pointer. Texts belong to the caller.
**/

#ifndef ZR_PROTOCOL_DIALOG_SERVICE_H_
#define ZR_PROTOCOL_DIALOG_SERVICE_H_

#include <Uefi.h>

#define ZR_DIALOG_SERVICE_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0xB8C7206A, 0x9ADC, 0x4D4B,                                                                                        \
    {                                                                                                                  \
      0x9B, 0x53, 0xCC, 0xAF, 0x64, 0x1A, 0x56, 0x5D                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)

/// One text line of a dialog.
typedef struct {
  UINT8 Kind;        ///< 0: plain text line.
  UINT32 Attribute;  ///< 0: default colours.
  CHAR16 *Text;
} ZR_DIALOG_LINE_ENTRY;

/// One progress bar of a dialog.
typedef struct {
  UINT8 Kind;  ///< 0: bar.
  CHAR16 *Text;
  UINT8 Percent;
} ZR_DIALOG_PROGRESS_ITEM;

/// One button or list entry; the value is what the dialog reports when it is chosen.
typedef struct {
  CHAR16 *Label;
  UINT64 Value;
} ZR_DIALOG_BUTTON_ENTRY;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_DIALOG_LINE_ENTRY) == 5 + sizeof(VOID *), "packed dialog line");
STATIC_ASSERT(sizeof(ZR_DIALOG_PROGRESS_ITEM) == 2 + sizeof(VOID *), "packed progress item");
STATIC_ASSERT(sizeof(ZR_DIALOG_BUTTON_ENTRY) == 8 + sizeof(VOID *), "button entry");

/// Standard button values.
#define ZR_BUTTON_OK       0x01
#define ZR_BUTTON_CANCEL   0x02
#define ZR_BUTTON_YES      0x04
#define ZR_BUTTON_NO       0x08
#define ZR_BUTTON_RETRY    0x10
#define ZR_BUTTON_ABORT    0x20
#define ZR_BUTTON_CONTINUE 0x40

/// Draws a box and returns at once; called again to redraw a progress box.
typedef EFI_STATUS(EFIAPI *ZR_DIALOG_SHOW_DIALOG)(CHAR16 *Title, UINTN Reserved, ZR_DIALOG_LINE_ENTRY **Lines,
                                                  ZR_DIALOG_PROGRESS_ITEM **Items);

/// A list of entries; Selection receives the chosen entry's value.
typedef EFI_STATUS(EFIAPI *ZR_DIALOG_SHOW_LIST_MENU)(CHAR16 *Title, UINTN Reserved1, UINTN Reserved2,
                                                     ZR_DIALOG_BUTTON_ENTRY **Entries, UINT8 Flag1, UINT8 Flag2,
                                                     UINT16 InitialEntry, UINT64 *Selection, UINT8 Flag3, UINT8 Flag4);

/// A text entry box; Text is a pool string that the caller frees.
typedef EFI_STATUS(EFIAPI *ZR_DIALOG_SHOW_INPUT_BOX)(CHAR16 *Title, UINTN Reserved, ZR_DIALOG_LINE_ENTRY **Lines,
                                                     VOID *Reserved2, UINT16 MaxLength, UINT16 *Length, CHAR16 **Text);

/// A box with buttons and an optional timer in seconds (8-bit).
typedef EFI_STATUS(EFIAPI *ZR_DIALOG_SHOW_CHOICE_BOX)(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                                      ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2,
                                                      UINTN Reserved3, UINTN Style, UINT16 DefaultButton,
                                                      UINT64 *Selection, UINT8 TimerFlag, UINT8 Seconds);

/// A box with buttons and an optional timer in seconds (16-bit).
typedef EFI_STATUS(EFIAPI *ZR_DIALOG_SHOW_MESSAGE_BOX)(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                                       ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Style,
                                                       UINTN Reserved3, UINT16 DefaultButton, UINT64 *Selection,
                                                       UINT8 TimerFlag, UINT16 Seconds, UINT8 Flag);

typedef struct {
  ZR_DIALOG_SHOW_DIALOG ShowDialog;           ///< slot 0
  VOID *Reserved1;                            ///< slot 1
  VOID *Reserved2;                            ///< slot 2
  ZR_DIALOG_SHOW_LIST_MENU ShowListMenu;      ///< slot 3
  ZR_DIALOG_SHOW_INPUT_BOX ShowInputBox;      ///< slot 4
  VOID *Reserved5[4];                         ///< slots 5-8
  ZR_DIALOG_SHOW_CHOICE_BOX ShowChoiceBox;    ///< slot 9
  ZR_DIALOG_SHOW_MESSAGE_BOX ShowNoticeBox;   ///< slot 10
  VOID *Reserved11[4];                        ///< slots 11-14
  ZR_DIALOG_SHOW_MESSAGE_BOX ShowMessageBox;  ///< slot 15
} ZR_DIALOG_SERVICE_PROTOCOL;

STATIC_ASSERT(sizeof(ZR_DIALOG_SERVICE_PROTOCOL) == 16 * sizeof(VOID *), "16 slots");

extern EFI_GUID gZrDialogServiceProtocolGuid;

#endif
