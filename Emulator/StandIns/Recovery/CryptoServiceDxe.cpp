/** @file
  The platform's crypto service on the emulated board, over EDK II's
  BaseCryptLib: algorithm 2 is SHA-256, and a signature is RSA PKCS #1 v1.5
  over the SHA-256 of the data, with the 256-byte key as the big-endian
  modulus of a 2048-bit key whose public exponent is 65537.

  Detached signatures (slot 86, format 6, types 1-4) are the same scheme
  under the key of fw_cfg opt/zr/crypto/detached-key; without that key
  nothing verifies.
**/

extern "C" {
#include <Library/BaseCryptLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CryptoService.h>
}

namespace {

// Answers signature and hash requests through one protocol table, gCrypto. The entry point first
// looks for the detached key and then installs the table. Both signature checks end in
// VerifySignature: the detached one adds its own parameter, format and key checks, then passes its
// data on as a single piece. Callers can tell a bad argument, an unsupported algorithm or format,
// and a failed verification apart by status.
constexpr UINT8 kPublicExponent[] = {0x01, 0x00, 0x01};
constexpr UINT32 kDetachedFormat = 6;
constexpr UINTN kKeySize = 256;

// The contents count only while mHaveDetachedKey is TRUE; LoadDetachedKey sets both.
constinit UINT8 mDetachedKey[kKeySize] = {};
constinit BOOLEAN mHaveDetachedKey = FALSE;

/// SHA-256 over several pieces.
BOOLEAN HashPieces(VOID **Pointers, UINTN *Lengths, UINTN Count, UINT8 *Digest)
{
  UINT8 Context[512];
  // The context size comes from the library at run time, so it is checked before Sha256Init writes
  // into the fixed buffer.
  if ((Sha256GetContextSize() > sizeof(Context)) || !Sha256Init(Context)) {
    return FALSE;
  }
  // The pieces are hashed in array order as one message: "ab" then "c" gives the same digest as
  // "abc".
  for (UINTN Index = 0; Index < Count; Index++) {
    if (!Sha256Update(Context, Pointers[Index], Lengths[Index])) {
      return FALSE;
    }
  }
  return Sha256Final(Context, Digest);
}

EFI_STATUS EFIAPI Reserved()
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI VerifySignature(VOID **DataPointers, UINTN *DataLengths, UINTN Count, UINT8 *Key, UINTN KeyLength,
                                  UINT8 *Signature, UINTN SignatureLength, UINT32 Algorithm)
{
  if ((DataPointers == nullptr) || (DataLengths == nullptr) || (Count == 0) || (Key == nullptr) || (KeyLength == 0) ||
      (Signature == nullptr) || (SignatureLength == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Algorithm != ZR_CRYPTO_ALGORITHM_SHA256) {
    return EFI_UNSUPPORTED;
  }
  UINT8 Digest[ZR_SHA256_DIGEST_SIZE];
  if (!HashPieces(DataPointers, DataLengths, Count, Digest)) {
    return EFI_DEVICE_ERROR;
  }
  VOID *Rsa = RsaNew();
  if (Rsa == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  // The chain stops at the first failure, so a key that RsaSetKey refuses ends as
  // EFI_SECURITY_VIOLATION, just like a signature that does not match. RsaFree below runs either
  // way.
  BOOLEAN Valid = RsaSetKey(Rsa, RsaKeyN, Key, KeyLength) &&
                  RsaSetKey(Rsa, RsaKeyE, kPublicExponent, sizeof(kPublicExponent)) &&
                  RsaPkcs1Verify(Rsa, Digest, sizeof(Digest), Signature, SignatureLength);
  RsaFree(Rsa);
  DEBUG((DEBUG_INFO, "ZR-CRYPTO signature over %lu piece(s): %a\n", Count, Valid ? "valid" : "invalid"));
  return Valid ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

EFI_STATUS EFIAPI HashData(UINT32 Algorithm, VOID *Data, UINTN Length, UINT8 *Digest, UINTN *DigestLength)
{
  // Null Data is accepted only with a zero Length, which asks for the digest of the empty message.
  if (((Data == nullptr) && (Length != 0)) || (Digest == nullptr) || (DigestLength == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Algorithm != ZR_CRYPTO_ALGORITHM_SHA256) {
    return EFI_UNSUPPORTED;
  }
  // A caller may pass a length of 0 to learn the size needed, but Digest must be non-null even
  // then.
  if (*DigestLength < ZR_SHA256_DIGEST_SIZE) {
    *DigestLength = ZR_SHA256_DIGEST_SIZE;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Gives the hash call a valid pointer when Data is null; Length is 0 then, so the byte is not
  // hashed.
  UINT8 Empty = 0;
  if (!Sha256HashAll((Data != nullptr) ? Data : &Empty, Length, Digest)) {
    return EFI_DEVICE_ERROR;
  }
  *DigestLength = ZR_SHA256_DIGEST_SIZE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI VerifyDetachedSignature(VOID *Data, UINTN DataLength, VOID *Signature, UINTN SignatureLength,
                                          UINT32 Format, UINT32 Type, VOID *, UINT32)
{
  if ((Data == nullptr) || (DataLength == 0) || (Signature == nullptr) || (SignatureLength == 0) || (Type < 1) ||
      (Type > 4)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Format != kDetachedFormat) {
    return EFI_UNSUPPORTED;
  }
  if (!mHaveDetachedKey) {
    DEBUG((DEBUG_INFO, "ZR-CRYPTO detached signature: no key\n"));
    return EFI_SECURITY_VIOLATION;
  }
  VOID *Pointers[] = {Data};
  UINTN Lengths[] = {DataLength};
  return VerifySignature(Pointers, Lengths, 1, mDetachedKey, sizeof mDetachedKey, static_cast<UINT8 *>(Signature),
                         SignatureLength, ZR_CRYPTO_ALGORITHM_SHA256);
}

VOID LoadDetachedKey()
{
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  // The size must match exactly: the read below writes Size bytes into mDetachedKey, and a file of
  // any other length leaves the flag FALSE.
  if (QemuFwCfgIsAvailable() && !RETURN_ERROR(QemuFwCfgFindFile("opt/zr/crypto/detached-key", &Item, &Size)) &&
      (Size == kKeySize)) {
    // Reads come from the selected item, so the selection has to precede the read.
    QemuFwCfgSelectItem(Item);
    QemuFwCfgReadBytes(Size, mDetachedKey);
    mHaveDetachedKey = TRUE;
  }
}

// The initialisers are positional and must follow the protocol's member order; {} zeroes the
// member between HashData and VerifyDetachedSignature.
constinit ZR_CRYPTO_SERVICE_PROTOCOL gCrypto = {Reserved, VerifySignature, HashData, {}, VerifyDetachedSignature};

}  // namespace

extern "C" EFI_STATUS EFIAPI CryptoServiceEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  // Runs before the install, since the service can be called as soon as the protocol is published.
  LoadDetachedKey();
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gZrCryptoServiceProtocolGuid, EFI_NATIVE_INTERFACE, &gCrypto);
}
