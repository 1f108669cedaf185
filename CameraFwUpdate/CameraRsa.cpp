/** @file
  The public-key operation of the camera image signer: Montgomery
  exponentiation with the stored constants of the key set.
**/

#include "ImageDigest.h"

namespace Camera {

namespace {

/// a * b * R^-1 mod N, for a and b below N.
VOID MontgomeryMultiply(const CameraKeySet &Key, const BigNumber &A, const BigNumber &B, BigNumber *Result)
{
  UINTN RBytes = Key.Bits / 8;
  BigNumber T;
  BigMultiply(&T, A, B);
  BigNumber M = T;
  BigTruncateBytes(&M, RBytes);
  BigMultiply(&M, M, Key.MontgomeryFactor);
  BigTruncateBytes(&M, RBytes);
  BigNumber MN;
  BigMultiply(&MN, M, Key.Modulus);
  BigNumber U;
  BigAdd(&U, T, MN);
  BigShiftRightBytes(&U, RBytes);
  if (!BigGreater(Key.Modulus, U)) {
    BigSubtract(&U, U, Key.Modulus);
  }
  *Result = U;
}

}  // namespace

BOOLEAN IsUsableKeySet(const CameraKeySet &Key)
{
  if ((Key.Bits != 256) && (Key.Bits != 2048) && (Key.Bits != 3072)) {
    return FALSE;
  }
  return ((Key.Modulus.Bytes[0] & 1) != 0) && (Key.Modulus.Length == Key.Bits / 8) && (Key.Modulus.Length > 1);
}

VOID CameraRsaPublic(const CameraKeySet &Key, const BigNumber &Input, BigNumber *Result)
{
  BigNumber X = Input;
  BigShiftLeftBytes(&X, Key.Bits / 8);
  BigReduce(&X, Key.Modulus);
  BigNumber Exponent;
  CONST UINT8 ExponentBytes[] = {static_cast<UINT8>(kCameraPublicExponent),
                                 static_cast<UINT8>(kCameraPublicExponent >> 8),
                                 static_cast<UINT8>(kCameraPublicExponent >> 16)};
  BigFromBytes(&Exponent, ExponentBytes, sizeof ExponentBytes);
  BigNumber Accumulator = X;
  BigNumber Power = X;  // the lowest exponent bit is 1
  while (BigShiftRightOneBit(&Exponent)) {
    MontgomeryMultiply(Key, Accumulator, Accumulator, &Accumulator);
    if ((Exponent.Bytes[0] & 1) != 0) {
      MontgomeryMultiply(Key, Power, Accumulator, &Power);
    }
  }
  BigMultiply(&Power, Power, Key.RInverse);
  BigReduce(&Power, Key.Modulus);
  *Result = Power;
}

}  // namespace Camera
