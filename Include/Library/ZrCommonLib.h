/** @file
  The maker's common services: pool and buffer helpers, localized strings and
  dialogs, mode queries, the console bracket, extended CMOS, the SMM call
  client and whole-file access.

  Strings returned here are pool buffers that the caller frees with FreeAndNull.
**/

#ifndef ZR_COMMON_LIB_H_
#define ZR_COMMON_LIB_H_

#include <Uefi.h>
#include <Protocol/DialogService.h>
#include <Protocol/SimpleFileSystem.h>
#include <Protocol/SmmCommunication.h>

#ifdef __cplusplus
extern "C" {
#endif

//
// Memory, buffers and events.
//

/// TRUE when both buffers are NULL, or both hold the same SizeA == SizeB bytes.
BOOLEAN EFIAPI BuffersEqual(CONST VOID *A, UINTN SizeA, CONST VOID *B, UINTN SizeB);

/// Copies the smaller of both sizes; nothing for NULL, empty or identical buffers.
VOID EFIAPI CopyMemBounded(VOID *Dest, UINTN DestSize, CONST VOID *Src, UINTN SrcSize);

/// Dest receives Src in reverse byte order; both sizes must match.
EFI_STATUS EFIAPI CopyMemReversed(UINT8 *Dest, UINTN DestSize, CONST UINT8 *Src, UINTN SrcSize);

/// Frees the buffer that *Pointer holds and clears *Pointer.
VOID EFIAPI FreeAndNull(VOID **Pointer);

/// Allocates zeroed boot-services pool into an empty pointer.
EFI_STATUS EFIAPI AllocateZeroPoolInto(VOID **Pointer, UINTN Size);

/// Allocates zeroed runtime-services pool into an empty pointer.
EFI_STATUS EFIAPI AllocateRuntimeZeroPoolInto(VOID **Pointer, UINTN Size);

/// Calls Function for every later installation of Protocol.
EFI_STATUS EFIAPI RegisterProtocolNotifyHandler(EFI_GUID *Protocol, EFI_TPL Tpl, EFI_EVENT_NOTIFY Function,
                                                VOID *Context, VOID **Registration);

/// Caches the platform feature protocol, or waits for it.
VOID EFIAPI CachePlatformFeatureProtocol(EFI_EVENT Event, VOID *Context);

/// The cached platform feature protocol's answer; FALSE while it is absent.
BOOLEAN EFIAPI IsPlatformFeatureSupported(UINTN FeatureId);

//
// Localized strings and dialogs.
//

/// The string in the platform language, else in "en-US", else NULL.
EFI_STRING EFIAPI GetHiiStringWithFallback(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId);

/// The string from the calling module's own package list, found by its file GUID.
EFI_STRING EFIAPI GetModuleString(EFI_STRING_ID StringId);

EFI_STATUS EFIAPI AppendModuleString(CHAR16 **List, UINTN *Count, EFI_STRING_ID StringId, UINTN Capacity);

/// Appends to a list of at most two strings.
EFI_STATUS EFIAPI AppendHiiString(CHAR16 **List, UINTN *Count, EFI_STRING_ID StringId, EFI_HII_HANDLE HiiHandle);

EFI_STATUS EFIAPI AppendDialogLine(ZR_DIALOG_LINE_ENTRY **Lines, UINTN *Count, EFI_STRING_ID StringId, UINTN Capacity);

EFI_STATUS EFIAPI AppendDialogButton(ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN *Count, EFI_STRING_ID StringId,
                                     UINT64 Value, UINTN Capacity);

EFI_STATUS EFIAPI GetDialogService(ZR_DIALOG_SERVICE_PROTOCOL **Service);

/// A message box from string ids: Ids holds LineCount line ids, then ButtonCount
/// button ids, each in a full UINTN slot. Selection receives the chosen
/// button's position.
EFI_STATUS EFIAPI ShowMessageBoxByIds(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount, UINT16 DefaultButton,
                                      UINT64 *Selection, UINT8 TimerFlag, UINT16 Timeout, UINT8 ExtraFlag, VA_LIST Ids);

EFI_STATUS EFIAPI MessageBoxByIds(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount, UINT16 DefaultButton,
                                  UINT64 *Selection, UINT8 TimerFlag, UINT8 Timeout, UINT8 ExtraFlag, ...);

EFI_STATUS EFIAPI MessageBoxByIdsLongTimeout(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount,
                                             UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT16 Timeout,
                                             UINT8 ExtraFlag, ...);

EFI_STATUS EFIAPI MessageBoxByIdsFixedFlag(EFI_STRING_ID TitleId, UINTN LineCount, UINTN ButtonCount,
                                           UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT8 Timeout,
                                           ...);

/// Draws a progress box with three lines; call again to advance the bar.
EFI_STATUS EFIAPI ShowProgress(CHAR16 *Title, CHAR16 **Lines, UINT8 Percent);

/// ShowProgress with LineCount lines.
EFI_STATUS EFIAPI ShowProgressLines(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, UINT8 Percent);

/// Shows the texts with Buttons until a listed button is chosen, the timer
/// runs out or the user presses ESC.
EFI_STATUS EFIAPI ShowChoiceDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount, ZR_DIALOG_BUTTON_ENTRY **Buttons,
                                   UINT16 DefaultButton, UINT64 *Selection);

/// ShowChoiceDialog with standard buttons chosen by ZR_BUTTON_* bits.
EFI_STATUS EFIAPI ShowButtonMaskDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount, UINT64 ButtonMask,
                                       UINT64 *Selection);

/// ShowButtonMaskDialog with a timer of Timeout seconds (0: no timer); the
/// default is the last shown button whose bit is in DefaultMask (else the first).
EFI_STATUS EFIAPI ShowTimedButtonMaskDialog(CHAR16 *Title, CHAR16 **Texts, UINTN TextCount, UINT64 ButtonMask,
                                            UINT64 DefaultMask, UINT8 Timeout, UINT64 *Selection);

/// The retype-a-code confirmation: TRUE when the user typed back the code shown.
BOOLEAN EFIAPI ConfirmWithCode(BOOLEAN BypassInManufacturing, EFI_STRING_ID TitleId, EFI_STRING_ID PromptId,
                               UINT64 Option, UINT8 Flag, UINTN LineCount, ...);

//
// Mode queries, console bracket, extended CMOS.
//

BOOLEAN EFIAPI InManufacturingMode(VOID);
BOOLEAN EFIAPI IsFastBootActive(VOID);
VOID EFIAPI BeginConsoleDialog(VOID);
VOID EFIAPI EndConsoleDialog(VOID);

/// Upper CMOS bank: the checksum over 0x10..0x5D, high byte at 0x5E.
#define ZR_EXT_CMOS_INDEX_PORT     0x72
#define ZR_EXT_CMOS_DATA_PORT      0x73
#define ZR_EXT_CMOS_CHECKSUM_FIRST 0x10
#define ZR_EXT_CMOS_CHECKSUM_LAST  0x5D
#define ZR_EXT_CMOS_CHECKSUM_HIGH  0x5E
#define ZR_EXT_CMOS_CHECKSUM_LOW   0x5F
#define ZR_EXT_CMOS_FAST_BOOT      0x6B
#define ZR_EXT_CMOS_FAST_BOOT_FLAG BIT0

VOID EFIAPI ExtCmosWrite(UINT8 Index, UINT8 Value);
UINT8 EFIAPI ExtCmosRead(UINT8 Index);
VOID EFIAPI ExtCmosUpdateChecksum(VOID);

//
// SMM call client.
//

#pragma pack(push, 1)
/// The function-code request that SmmCall sends, header included.
typedef struct {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;   ///< 24: the body below.
  UINT64 PayloadAddress;  ///< 0 without payload.
  UINT32 PayloadSize;     ///< In: bytes sent. Out: bytes produced or needed.
  UINT32 Function;        ///< Low byte only.
  EFI_STATUS Status;      ///< Preset EFI_NOT_FOUND; the handler's result.
} ZR_SMM_CALL_MESSAGE;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_SMM_CALL_MESSAGE) == 48, "SMM call message");
STATIC_ASSERT(OFFSET_OF(ZR_SMM_CALL_MESSAGE, PayloadAddress) == 24, "body after the header");

#define ZR_SMM_CALL_BODY_SIZE 24

EFI_STATUS EFIAPI GetSmmCommunication(EFI_SMM_COMMUNICATION_PROTOCOL **Communication);
EFI_STATUS EFIAPI AcquireCommBuffer(VOID **Buffer, UINTN Size);
EFI_STATUS EFIAPI AcquireCommBufferCopy(VOID **Buffer, UINTN Size, CONST VOID *Data);
EFI_STATUS EFIAPI SmmCommunicateAndRecycle(VOID *Buffer, UINTN *Size);
VOID EFIAPI ReleaseCommBuffers(VOID);
EFI_STATUS EFIAPI SmmCall(UINT8 Function, VOID *Payload, UINT32 *PayloadSize);

//
// Files.
//

EFI_FILE_PROTOCOL *EFIAPI OpenRootDirectory(EFI_HANDLE Handle);
BOOLEAN EFIAPI IsLocalRecoveryVolume(EFI_FILE_PROTOCOL *Root);
EFI_STATUS EFIAPI ReadFileToPool(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *FileName, VOID **Buffer, UINTN *Size,
                                 UINTN MaxSize);
EFI_STATUS EFIAPI ReadFileFromVolume(EFI_HANDLE Handle, CONST CHAR16 *FileName, VOID **Buffer, UINTN *Size,
                                     UINTN MaxSize);
EFI_STATUS EFIAPI WriteFileToVolume(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *FileName, CONST VOID *Data, UINTN Size);

/// Loads (does not start) the file FileGuid of the own image's firmware
/// volume, with this image as parent. *ImageHandle must be NULL on entry; it
/// holds the loaded image afterwards (NULL when it could not be loaded).
EFI_STATUS EFIAPI LoadImageFromOwnVolume(CONST EFI_GUID *FileGuid, EFI_HANDLE *ImageHandle);

#ifdef __cplusplus
}
#endif

#endif
