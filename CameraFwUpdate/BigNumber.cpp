/** @file
  Fixed-size unsigned multi-precision arithmetic, least significant byte
  first. No pool: every number is one record of its caller.
**/

#include "ImageDigest.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Camera {

namespace {

VOID Normalise(BigNumber *Number)
{
  UINTN Length = Number->Length;
  while ((Length > 1) && (Number->Bytes[Length - 1] == 0)) {
    Length--;
  }
  if (Length == 0) {
    Number->Bytes[0] = 0;
    Length = 1;
  }
  Number->Length = static_cast<UINT16>(Length);
}

VOID ClearAbove(BigNumber *Number)
{
  if (Number->Length < kBigNumberBytes) {
    SetMem(Number->Bytes + Number->Length, kBigNumberBytes - Number->Length, 0);
  }
}

/// Number -= Other << (8 * Shift), for Number >= that.
VOID SubtractShifted(BigNumber *Number, const BigNumber &Other, UINTN Shift)
{
  INT32 Borrow = 0;
  for (UINTN Index = Shift; Index < Number->Length; Index++) {
    INT32 Take = ((Index - Shift) < Other.Length) ? Other.Bytes[Index - Shift] : 0;
    INT32 Value = static_cast<INT32>(Number->Bytes[Index]) - Take - Borrow;
    Borrow = (Value < 0) ? 1 : 0;
    Number->Bytes[Index] = static_cast<UINT8>(Value + (Borrow << 8));
  }
  Normalise(Number);
}

/// TRUE when Number >= Other << (8 * Shift).
BOOLEAN AtLeastShifted(const BigNumber &Number, const BigNumber &Other, UINTN Shift)
{
  UINTN OtherLength = Other.Length + Shift;
  if ((Other.Length == 1) && (Other.Bytes[0] == 0)) {
    return TRUE;
  }
  if (Number.Length != OtherLength) {
    return Number.Length > OtherLength;
  }
  for (UINTN Index = Number.Length; Index-- > 0;) {
    UINT8 Theirs = (Index >= Shift) ? Other.Bytes[Index - Shift] : 0;
    if (Number.Bytes[Index] != Theirs) {
      return Number.Bytes[Index] > Theirs;
    }
  }
  return TRUE;
}

}  // namespace

VOID BigFromBytes(BigNumber *Number, CONST UINT8 *Bytes, UINTN Length)
{
  SetMem(Number, sizeof *Number, 0);
  Length = MIN(Length, kBigNumberBytes);
  if (Length != 0) {
    CopyMem(Number->Bytes, Bytes, Length);
  }
  Number->Length = static_cast<UINT16>(Length);
  Normalise(Number);
}

BOOLEAN BigGreater(const BigNumber &A, const BigNumber &B)
{
  if (A.Length != B.Length) {
    return A.Length > B.Length;
  }
  for (UINTN Index = A.Length; Index-- > 0;) {
    if (A.Bytes[Index] != B.Bytes[Index]) {
      return A.Bytes[Index] > B.Bytes[Index];
    }
  }
  return FALSE;
}

VOID BigAdd(BigNumber *Result, const BigNumber &A, const BigNumber &B)
{
  BigNumber Sum = {};
  UINTN Length = MAX(A.Length, B.Length);
  UINT32 Carry = 0;
  for (UINTN Index = 0; Index < Length; Index++) {
    UINT32 Value = ((Index < A.Length) ? A.Bytes[Index] : 0U) + ((Index < B.Length) ? B.Bytes[Index] : 0U) + Carry;
    Sum.Bytes[Index] = static_cast<UINT8>(Value);
    Carry = Value >> 8;
  }
  if ((Carry != 0) && (Length < kBigNumberBytes)) {
    Sum.Bytes[Length++] = static_cast<UINT8>(Carry);
  }
  Sum.Length = static_cast<UINT16>(Length);
  Normalise(&Sum);
  *Result = Sum;
}

VOID BigSubtract(BigNumber *Result, const BigNumber &A, const BigNumber &B)
{
  BigNumber Difference = {};
  UINTN Length = MAX(A.Length, B.Length);
  INT32 Borrow = 0;
  for (UINTN Index = 0; Index < Length; Index++) {
    INT32 Value = static_cast<INT32>((Index < A.Length) ? A.Bytes[Index] : 0) -
                  static_cast<INT32>((Index < B.Length) ? B.Bytes[Index] : 0) - Borrow;
    Borrow = (Value < 0) ? 1 : 0;
    Difference.Bytes[Index] = static_cast<UINT8>(Value + (Borrow << 8));
  }
  if (Borrow != 0) {
    SetMem(Difference.Bytes + Length, kBigNumberBytes - Length, 0xFF);
    Length = kBigNumberBytes;
  }
  Difference.Length = static_cast<UINT16>(Length);
  Normalise(&Difference);
  *Result = Difference;
}

VOID BigMultiply(BigNumber *Result, const BigNumber &A, const BigNumber &B)
{
  BigNumber Product = {};
  for (UINTN I = 0; I < A.Length; I++) {
    UINT32 Carry = 0;
    for (UINTN J = 0; (J < B.Length) && (I + J < kBigNumberBytes); J++) {
      UINT32 Value = Product.Bytes[I + J] + static_cast<UINT32>(A.Bytes[I]) * B.Bytes[J] + Carry;
      Product.Bytes[I + J] = static_cast<UINT8>(Value);
      Carry = Value >> 8;
    }
    for (UINTN K = I + B.Length; (Carry != 0) && (K < kBigNumberBytes); K++) {
      UINT32 Value = Product.Bytes[K] + Carry;
      Product.Bytes[K] = static_cast<UINT8>(Value);
      Carry = Value >> 8;
    }
  }
  Product.Length = static_cast<UINT16>(MIN(static_cast<UINTN>(A.Length) + B.Length, kBigNumberBytes));
  Normalise(&Product);
  *Result = Product;
}

VOID BigReduce(BigNumber *Number, const BigNumber &Modulus)
{
  if ((Modulus.Length == 1) && (Modulus.Bytes[0] == 0)) {
    return;  // no divisor: left as it is
  }
  // Aligned subtraction, byte positions from the top; at most 255 per position.
  for (UINTN Shift = (Number->Length > Modulus.Length) ? Number->Length - Modulus.Length : 0; Shift + 1 > 0; Shift--) {
    while (AtLeastShifted(*Number, Modulus, Shift)) {
      SubtractShifted(Number, Modulus, Shift);
    }
    if (Shift == 0) {
      break;
    }
  }
  ClearAbove(Number);
}

VOID BigShiftLeftBytes(BigNumber *Number, UINTN Count)
{
  if ((Number->Length == 1) && (Number->Bytes[0] == 0)) {
    return;
  }
  if (Count >= kBigNumberBytes) {
    BigFromBytes(Number, nullptr, 0);
    return;
  }
  UINTN Length = MIN(static_cast<UINTN>(Number->Length) + Count, kBigNumberBytes);
  for (UINTN Index = Length; Index-- > Count;) {
    Number->Bytes[Index] = Number->Bytes[Index - Count];
  }
  SetMem(Number->Bytes, Count, 0);
  Number->Length = static_cast<UINT16>(Length);
  Normalise(Number);
}

VOID BigShiftRightBytes(BigNumber *Number, UINTN Count)
{
  if (Count >= Number->Length) {
    BigFromBytes(Number, nullptr, 0);
    return;
  }
  UINTN Length = Number->Length - Count;
  CopyMem(Number->Bytes, Number->Bytes + Count, Length);
  SetMem(Number->Bytes + Length, kBigNumberBytes - Length, 0);
  Number->Length = static_cast<UINT16>(Length);
  Normalise(Number);
}

BOOLEAN BigShiftRightOneBit(BigNumber *Number)
{
  for (UINTN Index = 0; Index < Number->Length; Index++) {
    UINT8 Next = (Index + 1 < Number->Length) ? Number->Bytes[Index + 1] : 0;
    Number->Bytes[Index] = static_cast<UINT8>((Number->Bytes[Index] >> 1) | (Next << 7));
  }
  Normalise(Number);
  return (Number->Length > 1) || (Number->Bytes[0] != 0);
}

VOID BigTruncateBytes(BigNumber *Number, UINTN Count)
{
  if (Count < Number->Length) {
    SetMem(Number->Bytes + Count, Number->Length - Count, 0);
    Number->Length = static_cast<UINT16>(MAX(static_cast<UINTN>(Count), static_cast<UINTN>(1)));
    Normalise(Number);
  }
}

}  // namespace Camera
