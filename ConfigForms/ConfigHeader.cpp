/** @file
  The parts of a configuration request that the driver needs (vendor GUID
  and variable name) and the hex text helpers. Pure functions: the
  request is outside input and is never read past its end.
**/

#include "ConfigForms.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace {

constexpr UINTN GuidDigitsStart = 5;  // behind "GUID="
constexpr UINTN GuidDigits = 32;
constexpr UINTN NameDigitsStart = 43;  // behind "&NAME="
constexpr CHAR16 NameTag[] = {'&', 'N', 'A', 'M', 'E', '='};

INTN HexValue(CHAR16 Digit)
{
  if ((Digit >= '0') && (Digit <= '9')) {
    return Digit - '0';
  }
  if ((Digit >= 'A') && (Digit <= 'F')) {
    return Digit - 'A' + 10;
  }
  if ((Digit >= 'a') && (Digit <= 'f')) {
    return Digit - 'a' + 10;
  }
  return -1;
}

}  // namespace

UINTN BoundedStrLen(CONST CHAR16 *Text, UINTN MaxLength)
{
  UINTN Length = 0;
  while ((Text != nullptr) && (Length < MaxLength) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}

EFI_STATUS HexToBytes(UINT8 *Bytes, UINTN *ByteCount, CONST CHAR16 *Text, UINTN *DigitCount)
{
  if ((ByteCount == nullptr) || (Text == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Digits = 0;
  while (HexValue(Text[Digits]) >= 0) {
    Digits++;
  }
  UINTN Needed = (Digits + 1) / 2;
  if (DigitCount != nullptr) {
    *DigitCount = Digits;
  }
  if ((*ByteCount < Needed) || ((Needed != 0) && (Bytes == nullptr))) {
    *ByteCount = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *ByteCount = Needed;
  for (UINTN Index = 0; Index < Digits; Index++) {
    UINT8 Nibble = static_cast<UINT8>(HexValue(Text[Index]));
    if ((Index % 2) == 0) {
      Bytes[Index / 2] = static_cast<UINT8>(Nibble << 4);
    } else {
      Bytes[Index / 2] = static_cast<UINT8>(Bytes[Index / 2] | Nibble);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS BytesToHex(CHAR16 *Text, UINTN *CharCount, CONST UINT8 *Bytes, UINTN Count)
{
  constexpr CHAR16 Digits[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  if (CharCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Needed = 2 * Count + 1;
  if ((*CharCount < Needed) || (Text == nullptr) || ((Count != 0) && (Bytes == nullptr))) {
    *CharCount = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *CharCount = Needed;
  for (UINTN Index = 0; Index < Count; Index++) {
    Text[2 * Index] = Digits[Bytes[Index] >> 4];
    Text[2 * Index + 1] = Digits[Bytes[Index] & 0xF];
  }
  Text[2 * Count] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS ParseConfigHeader(CONST CHAR16 *Request, UINTN RequestLength, EFI_GUID *Guid, CHAR16 **Name)
{
  if ((Request == nullptr) || (Guid == nullptr) || (Name == nullptr) || (RequestLength <= NameDigitsStart)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Request[GuidDigitsStart + GuidDigits] != '&') {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Index = 0; Index < Zr::CountOf(NameTag); Index++) {
    if (Request[GuidDigitsStart + GuidDigits + Index] != NameTag[Index]) {
      return EFI_INVALID_PARAMETER;
    }
  }
  UINT8 GuidBytes[sizeof(EFI_GUID)];
  UINTN ByteCount = sizeof(GuidBytes);
  UINTN Digits = 0;
  EFI_STATUS Status = HexToBytes(GuidBytes, &ByteCount, Request + GuidDigitsStart, &Digits);
  if (EFI_ERROR(Status) || (Digits != GuidDigits)) {
    return EFI_INVALID_PARAMETER;
  }
  CopyMem(Guid, GuidBytes, sizeof(EFI_GUID));

  // The name runs to the next '&', which must exist inside the request.
  UINTN End = NameDigitsStart;
  while ((End < RequestLength) && (Request[End] != '&')) {
    End++;
  }
  if (End >= RequestLength) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Characters = (End - NameDigitsStart) / 4;
  CHAR16 *Result = static_cast<CHAR16 *>(AllocateZeroPool((Characters + 1) * sizeof(CHAR16)));
  if (Result == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Characters; Index++) {
    UINT32 Value = 0;
    for (UINTN Digit = 0; Digit < 4; Digit++) {
      INTN Nibble = HexValue(Request[NameDigitsStart + 4 * Index + Digit]);
      if (Nibble < 0) {
        FreePool(Result);
        return EFI_INVALID_PARAMETER;
      }
      Value = (Value << 4) | static_cast<UINT32>(Nibble);
    }
    Result[Index] = static_cast<CHAR16>(Value);
  }
  *Name = Result;
  return EFI_SUCCESS;
}
