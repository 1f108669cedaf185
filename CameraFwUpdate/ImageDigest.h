/** @file
  Digests of camera images: SHA-256, the multi-precision numbers and the
  public-key operation over 256-bit blocks that recover the digest from the
  signed trailer of a p/q image.
**/

#ifndef CAMERA_IMAGE_DIGEST_H_
#define CAMERA_IMAGE_DIGEST_H_

#include <Zr/Cxx.h>

namespace Camera {

constexpr UINTN kSha256Size = 32;
constexpr UINTN kBigNumberBytes = 769;
constexpr UINTN kDigestOutputArea = 512;
constexpr UINTN kSignedTrailerSize = 160;

VOID Sha256(UINT8 Digest[kSha256Size], CONST VOID *Data, UINTN Length);

/// Unsigned integer, least significant byte first; normalised (zero has
/// length 1).
struct BigNumber {
  UINT8 Bytes[kBigNumberBytes];
  UINT8 Spare;
  UINT16 Length;
};

VOID BigFromBytes(BigNumber *Number, CONST UINT8 *Bytes, UINTN Length);
BOOLEAN BigGreater(const BigNumber &A, const BigNumber &B);
VOID BigAdd(BigNumber *Result, const BigNumber &A, const BigNumber &B);
VOID BigSubtract(BigNumber *Result, const BigNumber &A, const BigNumber &B);
VOID BigMultiply(BigNumber *Result, const BigNumber &A, const BigNumber &B);
VOID BigReduce(BigNumber *Number, const BigNumber &Modulus);
VOID BigShiftLeftBytes(BigNumber *Number, UINTN Count);
VOID BigShiftRightBytes(BigNumber *Number, UINTN Count);
BOOLEAN BigShiftRightOneBit(BigNumber *Number);
VOID BigTruncateBytes(BigNumber *Number, UINTN Count);

/// One modulus with its Montgomery constants: N, N' = -N^-1 mod R and
/// R^-1 mod N, R = 2^Bits. Sizes 256, 2048 and 3072 bits.
struct CameraKeySet {
  UINTN Bits;
  BigNumber Modulus;
  BigNumber MontgomeryFactor;
  BigNumber RInverse;
};

/// The public exponent of the camera image signer.
constexpr UINT32 kCameraPublicExponent = 0x010001;

/// TRUE when the set can be computed with: an odd modulus of the set's size.
BOOLEAN IsUsableKeySet(const CameraKeySet &Key);

/// Result := Input ^ e mod N, Input below R.
VOID CameraRsaPublic(const CameraKeySet &Key, const BigNumber &Input, BigNumber *Result);

/// The 32-byte digest carried in the trailer's 32-byte blocks, each opened
/// with the 256-bit key. EFI_NOT_READY when that key is not provisioned,
/// EFI_BAD_BUFFER_SIZE for a trailer whose output does not fit the area.
EFI_STATUS RecoverImageDigest(const CameraKeySet &Key256, CONST UINT8 *Trailer, UINT32 TrailerLength,
                              UINT8 Digest[kSha256Size]);

}  // namespace Camera

#endif
