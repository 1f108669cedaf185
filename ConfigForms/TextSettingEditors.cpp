/** @file
  Editors of the text settings that are no ordinary form fields: asset tag
  and ownership tag, the machine-unique data, the Feature Byte, the Build
  ID and the SMBIOS UUID. Each edits the browser's copy of its variable in
  an input box; the variable is written when the user saves.
**/

#include "ConfigForms.h"
#include "MessageStrings.h"
#include "SetupSmmRequests.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/DialogService.h>
}

namespace {

constexpr UINTN MaxLinePiece = 90;
constexpr UINTN MaxPieces = 5;
constexpr UINTN UuidChars = 33;

struct TextField {
  UINT16 QuestionId;
  const char16_t *Variable;
  EFI_GUID *Vendor;
  UINT16 VariableSize;
  UINT16 Offset;     ///< bytes
  UINT16 MaxLength;  ///< characters, with the NUL
  EFI_STRING_ID Title;
  BOOLEAN ClearHint;
};

constinit const TextField TextFields[] = {
  {0x2000, u"ZR_TAGS", &gZrSetupVariableGuid, 324, 0, 81, MsgAssetTrackingNumber, TRUE},
  {0x2005, u"ZR_TAGS", &gZrSetupVariableGuid, 324, 162, 81, MsgOwnershipTag, TRUE},
  {0x100A, u"ZR_MUD", &gZrFactoryConfigGuid, 430, 0, 33, MsgSerialNumber, TRUE},
  {0x100B, u"ZR_MUD", &gZrFactoryConfigGuid, 430, 66, 49, MsgSkuNumber, TRUE},
  {0x100C, u"ZR_MUD", &gZrFactoryConfigGuid, 430, 164, 49, MsgProductFamily, TRUE},
  {0x100D, u"ZR_MUD", &gZrFactoryConfigGuid, 430, 262, 15, MsgSystemBoardCtNumber, TRUE},
  {0x100E, u"ZR_MUD", &gZrFactoryConfigGuid, 430, 292, 61, MsgProductName, TRUE},
  {0x1008, u"FactoryConfig", &gZrFactoryConfigGuid, 500, 0, 250, MsgFeatureByte, FALSE},
  // The Build ID field is 55 characters with its NUL; the record keeps one more.
  {0x1009, u"BuildId", &gZrFactoryConfigGuid, 112, 0, 55, MsgBuildId, TRUE},
};

const TextField *FieldOf(CONST ZR_QUESTION_CALLBACK_BLOCK *Block, UINT16 First, UINT16 Last)
{
  if (Block == nullptr) {
    return nullptr;
  }
  for (const TextField &Field : TextFields) {
    if ((Field.QuestionId == Block->QuestionId) && (Field.QuestionId >= First) && (Field.QuestionId <= Last)) {
      return &Field;
    }
  }
  return nullptr;
}

CONST CHAR16 *Name(const TextField &Field)
{
  return reinterpret_cast<CONST CHAR16 *>(Field.Variable);
}

/// A line entry owning its text.
struct LineList {
  ZR_DIALOG_LINE_ENTRY Entries[4 + MaxPieces];
  ZR_DIALOG_LINE_ENTRY *Pointers[5 + MaxPieces];
  CHAR16 *Texts[4 + MaxPieces];
  UINTN Count;

  VOID Add(CHAR16 *Text, UINT8 Kind)
  {
    if (Count == ARRAY_SIZE(Entries)) {
      if (Text != nullptr) {
        FreePool(Text);
      }
      return;
    }
    Texts[Count] = Text;
    Entries[Count] = {Kind, 0, Text};
    Pointers[Count] = &Entries[Count];
    Pointers[++Count] = nullptr;
  }
  ~LineList()
  {
    for (UINTN Index = 0; Index < Count; Index++) {
      if (Texts[Index] != nullptr) {
        FreePool(Texts[Index]);
      }
    }
  }
};

CHAR16 *Duplicate(CONST CHAR16 *Text, UINTN Length)
{
  auto *Copy = static_cast<CHAR16 *>(AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
  if (Copy != nullptr) {
    CopyMem(Copy, Text, Length * sizeof(CHAR16));
  }
  return Copy;
}

BOOLEAN OnlySpaces(CONST CHAR16 *Text, UINTN Length)
{
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Text[Index] != L' ') {
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

EFI_STATUS EditTextSetting(CHAR16 *Value, UINT16 MaxLength, CONST CHAR16 *Prompt, BOOLEAN ClearHint)
{
  if ((Prompt == nullptr) || (Value == nullptr) || (MaxLength < 2)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  ZR_DIALOG_SERVICE_PROTOCOL *Dialogs = nullptr;
  if (EFI_ERROR(GetDialogService(&Dialogs))) {
    return EFI_NOT_FOUND;
  }
  // The current value, bounded by its field; nothing shown for blanks.
  UINTN Length = BoundedStrLen(Value, MaxLength - 1U);
  if (OnlySpaces(Value, Length)) {
    Length = 0;
  }
  Zr::PoolPtr<CHAR16> Caption(GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgCurrentSetting));
  UINTN CaptionLength = Caption ? StrLen(Caption.Get()) : 0;

  LineList Lines = {};
  Lines.Add(Duplicate(Prompt, StrLen(Prompt)), 0);
  Lines.Add(nullptr, 0);
  UINTN CurrentSize = (CaptionLength + 2 + Length) * sizeof(CHAR16);
  auto *Current = static_cast<CHAR16 *>(AllocateZeroPool(CurrentSize));
  if (Current != nullptr) {
    if (Caption) {
      StrCpyS(Current, CurrentSize / sizeof(CHAR16), Caption.Get());
    }
    StrCatS(Current, CurrentSize / sizeof(CHAR16), u" "_c16);
    if (CaptionLength + 1 + Length <= MaxLinePiece) {
      CopyMem(Current + CaptionLength + 1, Value, Length * sizeof(CHAR16));
      Lines.Add(Current, 0);
    } else {
      Lines.Add(Current, 0);
      UINTN Pieces = (Length + MaxLinePiece - 1) / MaxLinePiece;
      Pieces = (Pieces > MaxPieces) ? MaxPieces : Pieces;
      UINTN At = 0;
      for (UINTN Piece = 0; Piece < Pieces; Piece++) {
        UINTN Size = Length / Pieces + ((Piece < Length % Pieces) ? 1 : 0);
        auto *Text = static_cast<CHAR16 *>(AllocateZeroPool((Size + 5) * sizeof(CHAR16)));
        if (Text != nullptr) {
          StrCpyS(Text, Size + 5, u"    "_c16);
          CopyMem(Text + 4, Value + At, Size * sizeof(CHAR16));
        }
        Lines.Add(Text, 0);
        At += Size;
      }
    }
  }
  Lines.Add(nullptr, 0);
  Lines.Add(ClearHint ? GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgClearHint) : nullptr, ClearHint ? 1 : 0);
  // A line without text shows as an empty line.
  CHAR16 Empty[] = {0};
  for (UINTN Index = 0; Index < Lines.Count; Index++) {
    if (Lines.Entries[Index].Text == nullptr) {
      Lines.Entries[Index].Text = Empty;
    }
  }

  UINT16 Entered = 0;
  CHAR16 *Text = nullptr;
  EFI_STATUS Status =
    Dialogs->ShowInputBox(Empty, 0, Lines.Pointers, nullptr, static_cast<UINT16>(MaxLength - 1), &Entered, &Text);
  if (!EFI_ERROR(Status) && (Text != nullptr) && (Entered != 0)) {
    UINTN Taken = BoundedStrLen(Text, Entered);
    if ((Taken == 1) && (Text[0] == L' ')) {
      ZeroMem(Value, MaxLength * sizeof(CHAR16));
    } else if (Taken != 0) {
      Taken = (Taken > MaxLength - 1U) ? MaxLength - 1U : Taken;
      ZeroMem(Value, MaxLength * sizeof(CHAR16));
      CopyMem(Value, Text, Taken * sizeof(CHAR16));
    }
  }
  if (Text != nullptr) {
    FreePool(Text);
  }
  return Status;
}

namespace {

/// Edits one text field of a browser variable; Check may refuse the result.
EFI_STATUS EditField(const TextField &Field, EFI_STATUS (*Check)(CHAR16 *Text))
{
  Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocateZeroPool(Field.VariableSize)));
  Zr::PoolPtr<CHAR16> Value(static_cast<CHAR16 *>(AllocateZeroPool(Field.MaxLength * sizeof(CHAR16))));
  if (!Data || !Value) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (!HiiGetBrowserData(Field.Vendor, Name(Field), Field.VariableSize, Data.Get())) {
    return EFI_NOT_FOUND;
  }
  UINTN FieldBytes = Field.MaxLength * sizeof(CHAR16);
  if (static_cast<UINTN>(Field.Offset) + FieldBytes > Field.VariableSize) {
    FieldBytes = Field.VariableSize - Field.Offset;
  }
  CopyMem(Value.Get(), Data.Get() + Field.Offset, FieldBytes);
  Value.Get()[Field.MaxLength - 1] = 0;
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(gSetupMessageHiiHandle, Field.Title));
  EFI_STATUS Status = EditTextSetting(Value.Get(), Field.MaxLength, Title.Get(), Field.ClearHint);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Check != nullptr) {
    Status = Check(Value.Get());
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  CopyMem(Data.Get() + Field.Offset, Value.Get(), FieldBytes);
  if (!HiiSetBrowserData(Field.Vendor, Name(Field), Field.VariableSize, Data.Get(), nullptr)) {
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

EFI_STATUS CheckFeatureByte(CHAR16 *Text)
{
  FactoryDataRequest Request = {FactoryDataValidateFeatureByte, Text, EFI_INVALID_PARAMETER};
  if (SendFactoryDataSmmRequest(&Request) == EFI_SUCCESS) {
    return EFI_SUCCESS;
  }
  CONST UINT16 Line = MsgInvalidFeatureByte;
  ShowIdMessage(MsgFeatureByte, MsgOk, 1, &Line);
  return EFI_CRC_ERROR;
}

BOOLEAN AllBytes(CONST UINT8 *Bytes, UINTN Count, UINT8 Value)
{
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Bytes[Index] != Value) {
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI OnEditAssetTag(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  const TextField *Field = FieldOf(Block, 0x2000, 0x2005);
  return (Field == nullptr) ? EFI_INVALID_PARAMETER : EditField(*Field, nullptr);
}

extern "C" EFI_STATUS EFIAPI OnEditMachineData(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  const TextField *Field = FieldOf(Block, 0x100A, 0x100E);
  return (Field == nullptr) ? EFI_INVALID_PARAMETER : EditField(*Field, nullptr);
}

extern "C" EFI_STATUS EFIAPI OnEditFeatureByte(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  const TextField *Field = FieldOf(Block, 0x1008, 0x1008);
  return (Field == nullptr) ? EFI_INVALID_PARAMETER : EditField(*Field, CheckFeatureByte);
}

extern "C" EFI_STATUS EFIAPI OnEditBuildId(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  const TextField *Field = FieldOf(Block, 0x1009, 0x1009);
  return (Field == nullptr) ? EFI_INVALID_PARAMETER : EditField(*Field, nullptr);
}

extern "C" EFI_STATUS EFIAPI OnEditSmbiosUuid(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x302D)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_SMBIOS_UUID Uuid;
  if (!HiiGetBrowserData(&gZrFactoryConfigGuid, u"E83D2AA9"_c16, sizeof(Uuid), reinterpret_cast<UINT8 *>(&Uuid))) {
    return EFI_NOT_FOUND;
  }
  CHAR16 Text[UuidChars] = {};
  UINTN Chars = ARRAY_SIZE(Text);
  CONST UINT8 *Bytes = reinterpret_cast<CONST UINT8 *>(&Uuid);
  if (!AllBytes(Bytes, sizeof(Uuid), 0xFF)) {
    BytesToHex(Text, &Chars, Bytes, sizeof(Uuid));
  }
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(gSetupMessageHiiHandle, MsgSmbiosUuid));
  EFI_STATUS Status = EditTextSetting(Text, UuidChars, Title.Get(), TRUE);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 New[sizeof(Uuid)] = {};
  UINTN Count = sizeof(New);
  UINTN Digits = 0;
  if (EFI_ERROR(HexToBytes(New, &Count, Text, &Digits)) || (Digits < 31) || AllBytes(New, sizeof(New), 0xFF) ||
      AllBytes(New, sizeof(New), 0)) {
    return EFI_INVALID_PARAMETER;
  }
  CopyMem(&Uuid, New, sizeof(Uuid));
  return HiiSetBrowserData(&gZrFactoryConfigGuid, u"E83D2AA9"_c16, sizeof(Uuid), reinterpret_cast<UINT8 *>(&Uuid),
                           nullptr)
           ? EFI_SUCCESS
           : EFI_NOT_FOUND;
}
