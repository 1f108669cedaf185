/** @file
  Recovering the image digest from the signed trailer: each 32-byte block
  opened with the 256-bit key gives 30 bytes; the bytes form triples of
  (filler, value, position) that place the digest's bytes.
**/

#include "ImageDigest.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Camera {

namespace {

constexpr UINTN kBlockSize = 32;
constexpr UINTN kOutputPerBlock = kBlockSize - 2;
constexpr UINTN kTriples = 32;

}  // namespace

EFI_STATUS RecoverImageDigest(const CameraKeySet &Key256, CONST UINT8 *Trailer, UINT32 TrailerLength,
                              UINT8 Digest[kSha256Size])
{
  SetMem(Digest, kSha256Size, 0);
  UINTN Blocks = TrailerLength / kBlockSize;
  if (Blocks * kOutputPerBlock > kDigestOutputArea) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if ((Blocks != 0) && ((Trailer == nullptr) || (Key256.Bits != 256) || !IsUsableKeySet(Key256))) {
    return EFI_NOT_READY;
  }
  UINT8 Output[kDigestOutputArea] = {};
  for (UINTN Block = 0; Block < Blocks; Block++) {
    BigNumber Input;
    BigFromBytes(&Input, Trailer + Block * kBlockSize, kBlockSize);
    BigNumber Opened;
    CameraRsaPublic(Key256, Input, &Opened);
    for (UINTN Index = 0; Index < kOutputPerBlock; Index++) {
      Output[Block * kOutputPerBlock + Index] = (Index < Opened.Length) ? Opened.Bytes[Index] : 0;
    }
  }
  UINT8 Work[kSha256Size + 1] = {};
  for (UINTN Triple = 0; Triple < kTriples; Triple++) {
    UINT8 Value = Output[3 * Triple + 1];
    UINT8 Position = Output[3 * Triple + 2];
    if (Position <= kSha256Size) {
      Work[Position] = Value;
    }
  }
  CopyMem(Digest, Work, kSha256Size);
  return EFI_SUCCESS;
}

}  // namespace Camera
