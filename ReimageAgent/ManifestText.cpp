/** @file
  The text of "recovery.mft".
**/

#include "ManifestText.h"

namespace Recovery {
namespace {

constexpr char kVersionKey[] = "agent_version=";
constexpr UINTN kVersionKeyLength = sizeof(kVersionKey) - 1;

constexpr BOOLEAN IsDigit(UINT32 Character)
{
  return (Character >= '0') && (Character <= '9');
}

constexpr BOOLEAN IsLineSpace(CHAR16 Character)
{
  return (Character == L' ') || (Character == L'\t') || (Character == L'\r');
}

constexpr INTN HexValue(CHAR16 Character)
{
  if ((Character >= L'0') && (Character <= L'9')) {
    return Character - L'0';
  }
  if ((Character >= L'a') && (Character <= L'f')) {
    return Character - L'a' + 10;
  }
  if ((Character >= L'A') && (Character <= L'F')) {
    return Character - L'A' + 10;
  }
  return -1;
}

/// Length of a line made of blanks only, line feed included; 0 otherwise.
UINTN BlankLineLength(Zr::Span<CONST CHAR16> Text)
{
  UINTN Index = 0;
  while ((Index < Text.Size()) && IsLineSpace(Text[Index])) {
    Index++;
  }
  if (Index == Text.Size()) {
    return Index;
  }
  return (Text[Index] == L'\n') ? Index + 1 : 0;
}

/// Length of a line "agent_version=<digits>" with optional blanks; 0 otherwise.
UINTN VersionLineLength(Zr::Span<CONST CHAR16> Text)
{
  UINTN Index = 0;
  while ((Index < Text.Size()) && IsLineSpace(Text[Index])) {
    Index++;
  }
  for (UINTN Key = 0; Key < kVersionKeyLength; Key++, Index++) {
    if ((Index >= Text.Size()) || (Text[Index] != static_cast<CHAR16>(kVersionKey[Key]))) {
      return 0;
    }
  }
  UINTN Digits = Index;
  while ((Index < Text.Size()) && IsDigit(Text[Index])) {
    Index++;
  }
  if (Index == Digits) {
    return 0;
  }
  UINTN Rest = BlankLineLength(Text.From(Index));
  if ((Rest == 0) && (Index != Text.Size())) {
    return 0;
  }
  return Index + Rest;
}

}  // namespace

UINT16 FindAgentVersion(Zr::ByteView Manifest)
{
  if (Manifest.Size() < kMinManifestSize) {
    return 0;
  }
  for (UINTN Start = 0; Start + kVersionKeyLength <= Manifest.Size(); Start++) {
    UINTN Key = 0;
    while ((Key < kVersionKeyLength) && (Manifest[Start + Key] == static_cast<UINT8>(kVersionKey[Key]))) {
      Key++;
    }
    if (Key != kVersionKeyLength) {
      continue;
    }
    // Only the low 16 bits survive, so the running value is kept modulo 65536.
    UINT32 Version = 0;
    for (UINTN Index = Start + kVersionKeyLength; (Index < Manifest.Size()) && IsDigit(Manifest[Index]); Index++) {
      Version = (Version * 10 + (Manifest[Index] - '0')) & 0xFFFF;
    }
    return static_cast<UINT16>(Version);
  }
  return 0;
}

BOOLEAN FindBodyStart(Zr::Span<CONST CHAR16> Text, UINTN *Offset)
{
  for (UINTN Index = 0; Index < Text.Size(); Index++) {
    if (Text[Index] == L'\n') {
      *Offset = Index + 1;
      return TRUE;
    }
  }
  return FALSE;
}

UINTN SkipNonEntryLines(Zr::Span<CONST CHAR16> Text)
{
  UINTN Offset = 0;
  while (Offset < Text.Size()) {
    Zr::Span<CONST CHAR16> Rest = Text.From(Offset);
    UINTN Line = BlankLineLength(Rest);
    if (Line == 0) {
      Line = VersionLineLength(Rest);
    }
    if (Line == 0) {
      break;
    }
    Offset += Line;
  }
  return Offset;
}

EFI_STATUS HexToBytes(Zr::Span<CONST CHAR16> Digits, UINT8 *Buffer, UINTN *Size)
{
  if (Size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Count = 0;
  while ((Count < Digits.Size()) && (HexValue(Digits[Count]) >= 0)) {
    Count++;
  }
  UINTN Needed = (Count + 1) / 2;
  if (*Size < Needed) {
    *Size = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if ((Buffer == nullptr) && (Needed != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    UINT8 Nibble = static_cast<UINT8>(HexValue(Digits[Index]));
    if ((Index % 2) == 0) {
      Buffer[Index / 2] = static_cast<UINT8>(Nibble << 4);
    } else {
      Buffer[Index / 2] |= Nibble;
    }
  }
  *Size = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS DecimalToUint64(Zr::Span<CONST CHAR16> Digits, UINT64 *Value)
{
  if (Digits.Empty() || (Value == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT64 Result = 0;
  for (CHAR16 Character : Digits) {
    if (!IsDigit(Character)) {
      return EFI_INVALID_PARAMETER;
    }
    UINT64 Digit = Character - L'0';
    if (Result > (MAX_UINT64 - Digit) / 10) {
      return EFI_INVALID_PARAMETER;
    }
    Result = Result * 10 + Digit;
  }
  *Value = Result;
  return EFI_SUCCESS;
}

EFI_STATUS DecodeEntryFields(Zr::Span<CONST CHAR16> DigestDigits, Zr::Span<CONST CHAR16> SizeDigits,
                             DecodedEntry *Entry)
{
  if (Entry == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINT8 &Byte : Entry->Digest) {
    Byte = 0;
  }
  UINTN DigestSize = kDigestSize;
  EFI_STATUS Status = HexToBytes(DigestDigits, Entry->Digest, &DigestSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return DecimalToUint64(SizeDigits, &Entry->Size);
}

}  // namespace Recovery
