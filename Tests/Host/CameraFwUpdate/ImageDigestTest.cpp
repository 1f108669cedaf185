/** @file
  SHA-256 and the signer's public-key operation against OpenSSL on random
  inputs, with keys made for the run; the digest recovery from a trailer.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <random>

#include "SignerKey.h"

namespace {

using Zr::Host::FirmwareTest;

class ImageDigestTest : public FirmwareTest {};

TEST_F(ImageDigestTest, Sha256AgreesWithOpenSsl)
{
  std::mt19937 Random(7);
  // Lengths around the block and padding boundaries, then random ones.
  std::vector<size_t> Lengths = {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 127, 128, 4096};
  for (int Extra = 0; Extra < 40; Extra++) {
    Lengths.push_back(Random() % 20000);
  }
  for (size_t Length : Lengths) {
    std::vector<UINT8> Data(Length);
    for (auto &Byte : Data) {
      Byte = static_cast<UINT8>(Random());
    }
    UINT8 Ours[32];
    Camera::Sha256(Ours, Data.data(), Data.size());
    std::array<UINT8, 32> Theirs = CameraTest::OpenSslSha256(Data.data(), Data.size());
    EXPECT_EQ(0, memcmp(Ours, Theirs.data(), 32)) << "length " << Length;
  }
  UINT8 Abc[32];
  Camera::Sha256(Abc, "abc", 3);
  EXPECT_EQ(Abc[0], 0xBA);
  EXPECT_EQ(Abc[31], 0xAD);
}

TEST_F(ImageDigestTest, PublicKeyOperationAgreesWithOpenSsl)
{
  std::mt19937 Random(11);
  BN_CTX *Ctx = BN_CTX_new();
  for (size_t Bits : {256u, 256u, 256u, 2048u}) {
    CameraTest::SignerKey Key(Bits);
    ASSERT_TRUE(Camera::IsUsableKeySet(Key.Set));
    size_t Bytes = Bits / 8;
    int Rounds = (Bits == 256) ? 40 : 3;
    for (int Round = 0; Round < Rounds; Round++) {
      std::vector<UINT8> Input(Bytes);
      for (auto &Byte : Input) {
        Byte = static_cast<UINT8>(Random());
      }
      if (Round == 0) {
        std::fill(Input.begin() + 1, Input.end(), 0);  // a short number
      }
      Camera::BigNumber In;
      Camera::BigFromBytes(&In, Input.data(), Input.size());
      Camera::BigNumber Out;
      Camera::CameraRsaPublic(Key.Set, In, &Out);
      CameraTest::Bn X = CameraTest::FromLe(Input.data(), Input.size()), Y = CameraTest::NewBn();
      BN_mod_exp(Y.get(), X.get(), Key.E.get(), Key.N.get(), Ctx);
      std::vector<UINT8> Expected = CameraTest::LeBytes(Y.get(), Bytes);
      std::vector<UINT8> Got(Out.Bytes, Out.Bytes + Bytes);
      ASSERT_EQ(Got, Expected) << Bits << " bits, round " << Round;
    }
  }
  BN_CTX_free(Ctx);
}

TEST_F(ImageDigestTest, DigestComesBackFromTheTrailer)
{
  CameraTest::SignerKey Key;
  std::array<UINT8, 32> Digest;
  for (size_t Index = 0; Index < 32; Index++) {
    Digest[Index] = static_cast<UINT8>(0xC0 + Index);
  }
  std::vector<UINT8> Trailer = Key.Trailer(Digest);
  UINT8 Recovered[32];
  ASSERT_EQ(Camera::RecoverImageDigest(Key.Set, Trailer.data(), static_cast<UINT32>(Trailer.size()), Recovered),
            EFI_SUCCESS);
  EXPECT_EQ(0, memcmp(Recovered, Digest.data(), 32));

  // No trailer: a zero digest; one longer than the output area: refused;
  // an unprovisioned key: refused rather than computed with.
  ASSERT_EQ(Camera::RecoverImageDigest(Key.Set, nullptr, 0, Recovered), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(Recovered, Recovered + 32), std::vector<UINT8>(32, 0));
  std::vector<UINT8> Long(32 * 18, 1);
  EXPECT_EQ(Camera::RecoverImageDigest(Key.Set, Long.data(), static_cast<UINT32>(Long.size()), Recovered),
            EFI_BAD_BUFFER_SIZE);
  Camera::CameraKeySet Empty = {};
  Empty.Bits = 256;
  Camera::BigFromBytes(&Empty.Modulus, nullptr, 0);
  EXPECT_EQ(Camera::RecoverImageDigest(Empty, Trailer.data(), 160, Recovered), EFI_NOT_READY);
}

TEST_F(ImageDigestTest, TriplesPlaceTheDigestByPositionFromFixedBlockOffsets)
{
  CameraTest::SignerKey Key;
  std::vector<UINT8> Output(150, 0);
  auto Triple = [&](size_t Index, UINT8 Value, UINT8 Position) {
    Output[3 * Index] = 0x5A;
    Output[3 * Index + 1] = Value;
    Output[3 * Index + 2] = Position;
  };
  for (size_t Index = 0; Index < 32; Index++) {
    Triple(Index, 0xEE, 0xFF);  // positions beyond the digest are ignored
  }
  Triple(0, 0x11, 1);
  Triple(1, 0x22, 1);   // a later triple overwrites
  Triple(2, 0x33, 32);  // the work digest's 33rd byte is not returned
  Triple(3, 0x44, 33);
  Triple(9, 0, 0);  // block 0 ends in zero bytes: its result is shorter than 30 bytes
  Triple(10, 0x66, 2);
  Triple(31, 0x77, 31);
  std::vector<UINT8> Trailer = Key.Sign(Output);
  UINT8 Recovered[32];
  ASSERT_EQ(Camera::RecoverImageDigest(Key.Set, Trailer.data(), static_cast<UINT32>(Trailer.size()), Recovered),
            EFI_SUCCESS);
  std::vector<UINT8> Expected(32, 0);
  Expected[1] = 0x22;
  Expected[2] = 0x66;
  Expected[31] = 0x77;
  EXPECT_EQ(std::vector<UINT8>(Recovered, Recovered + 32), Expected);
}

}  // namespace
