/** @file
  A camera image signer made at test time with OpenSSL: a 256-bit modulus
  with its Montgomery constants, and trailers that carry a digest.
**/

#ifndef CAMERA_SIGNER_KEY_H_
#define CAMERA_SIGNER_KEY_H_

#include <openssl/bn.h>
#include <openssl/sha.h>

#include <array>
#include <vector>

#include "ImageDigest.h"

namespace CameraTest {

struct BnFree {
  void operator()(BIGNUM *Number) const { BN_free(Number); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

inline Bn NewBn()
{
  return Bn(BN_new());
}

/// Little-endian bytes of Number, Length of them.
inline std::vector<UINT8> LeBytes(const BIGNUM *Number, size_t Length)
{
  std::vector<UINT8> Bytes(Length);
  BN_bn2lebinpad(Number, Bytes.data(), static_cast<int>(Length));
  return Bytes;
}

inline Bn FromLe(const UINT8 *Bytes, size_t Length)
{
  return Bn(BN_lebin2bn(Bytes, static_cast<int>(Length), nullptr));
}

struct SignerKey {
  Bn N = NewBn(), D = NewBn(), E = NewBn();
  Camera::CameraKeySet Set = {};

  explicit SignerKey(size_t Bits = 256)
  {
    BN_CTX *Ctx = BN_CTX_new();
    BN_set_word(E.get(), Camera::kCameraPublicExponent);
    for (;;) {
      Bn P = NewBn(), Q = NewBn(), Phi = NewBn(), P1 = NewBn(), Q1 = NewBn(), Gcd = NewBn();
      BN_generate_prime_ex(P.get(), static_cast<int>(Bits / 2), 0, nullptr, nullptr, nullptr);
      BN_generate_prime_ex(Q.get(), static_cast<int>(Bits / 2), 0, nullptr, nullptr, nullptr);
      BN_mul(N.get(), P.get(), Q.get(), Ctx);
      if (static_cast<size_t>(BN_num_bits(N.get())) != Bits) {
        continue;
      }
      BN_sub(P1.get(), P.get(), BN_value_one());
      BN_sub(Q1.get(), Q.get(), BN_value_one());
      BN_mul(Phi.get(), P1.get(), Q1.get(), Ctx);
      BN_gcd(Gcd.get(), E.get(), Phi.get(), Ctx);
      if (!BN_is_one(Gcd.get())) {
        continue;
      }
      BN_mod_inverse(D.get(), E.get(), Phi.get(), Ctx);
      break;
    }
    Bn R = NewBn(), NPrime = NewBn(), RInverse = NewBn();
    BN_one(R.get());
    BN_lshift(R.get(), R.get(), static_cast<int>(Bits));
    BN_mod_inverse(NPrime.get(), N.get(), R.get(), Ctx);
    BN_sub(NPrime.get(), R.get(), NPrime.get());  // -N^-1 mod R
    BN_mod_inverse(RInverse.get(), R.get(), N.get(), Ctx);
    BN_CTX_free(Ctx);
    Set.Bits = Bits;
    Load(&Set.Modulus, N.get(), Bits / 8);
    Load(&Set.MontgomeryFactor, NPrime.get(), Bits / 8);
    Load(&Set.RInverse, RInverse.get(), Bits / 8);
  }

  static void Load(Camera::BigNumber *Number, const BIGNUM *Value, size_t Length)
  {
    std::vector<UINT8> Bytes = LeBytes(Value, Length);
    Camera::BigFromBytes(Number, Bytes.data(), Bytes.size());
  }

  /// The signed trailer whose opened blocks place Digest's bytes.
  std::vector<UINT8> Trailer(const std::array<UINT8, 32> &Digest) const
  {
    std::vector<UINT8> Output(150, 0);
    for (size_t Index = 0; Index < 32; Index++) {
      Output[3 * Index] = 0x5A;
      Output[3 * Index + 1] = Digest[Index];
      Output[3 * Index + 2] = static_cast<UINT8>(Index);
    }
    return Sign(Output);
  }

  /// The 160-byte trailer whose five blocks open to Output's 150 bytes.
  std::vector<UINT8> Sign(const std::vector<UINT8> &Output) const
  {
    std::vector<UINT8> Trailer;
    BN_CTX *Ctx = BN_CTX_new();
    for (size_t Block = 0; Block < 5; Block++) {
      Bn M = FromLe(Output.data() + 30 * Block, 30), S = NewBn();
      BN_mod_exp(S.get(), M.get(), D.get(), N.get(), Ctx);
      std::vector<UINT8> Bytes = LeBytes(S.get(), 32);
      Trailer.insert(Trailer.end(), Bytes.begin(), Bytes.end());
    }
    BN_CTX_free(Ctx);
    return Trailer;
  }
};

inline std::array<UINT8, 32> OpenSslSha256(const UINT8 *Data, size_t Length)
{
  std::array<UINT8, 32> Digest;
  SHA256(Data, Length, Digest.data());
  return Digest;
}

}  // namespace CameraTest

#endif
