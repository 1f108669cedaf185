/** @file
  The platform's crypto service: signature checks and hashes.
  Members take no This.
**/

#ifndef ZR_PROTOCOL_CRYPTO_SERVICE_H_
#define ZR_PROTOCOL_CRYPTO_SERVICE_H_

#include <Uefi.h>

#define ZR_CRYPTO_SERVICE_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0xEBE5F44E, 0xBE74, 0x4A52,                                                                                        \
    {                                                                                                                  \
      0x96, 0xBE, 0xA0, 0xB9, 0xDF, 0x0A, 0xD0, 0x50                                                                   \
    }                                                                                                                  \
  }

/// Algorithm 2: RSA-2048 with SHA-256 for signatures, SHA-256 for hashes.
#define ZR_CRYPTO_ALGORITHM_SHA256 2
#define ZR_SHA256_DIGEST_SIZE      32

typedef EFI_STATUS(EFIAPI *ZR_CRYPTO_RESERVED)(VOID);

/// EFI_SUCCESS for a valid signature over the Count data pieces.
typedef EFI_STATUS(EFIAPI *ZR_CRYPTO_VERIFY_SIGNATURE)(VOID **DataPointers, UINTN *DataLengths, UINTN Count, UINT8 *Key,
                                                       UINTN KeyLength, UINT8 *Signature, UINTN SignatureLength,
                                                       UINT32 Algorithm);

typedef EFI_STATUS(EFIAPI *ZR_CRYPTO_HASH_DATA)(UINT32 Algorithm, VOID *Data, UINTN Length, UINT8 *Digest,
                                                UINTN *DigestLength);

/// EFI_SUCCESS for a valid detached signature over Data.
typedef EFI_STATUS(EFIAPI *ZR_CRYPTO_VERIFY_DETACHED_SIGNATURE)(VOID *Data, UINTN DataLength, VOID *Signature,
                                                                UINTN SignatureLength, UINT32 Format, UINT32 Type,
                                                                VOID *Record, UINT32 Reserved);

typedef struct {
  ZR_CRYPTO_RESERVED Reserved0;                                 ///< slot 0
  ZR_CRYPTO_VERIFY_SIGNATURE VerifySignature;                   ///< slot 1
  ZR_CRYPTO_HASH_DATA HashData;                                 ///< slot 2
  ZR_CRYPTO_RESERVED Reserved3[83];                             ///< slots 3-85
  ZR_CRYPTO_VERIFY_DETACHED_SIGNATURE VerifyDetachedSignature;  ///< slot 86
} ZR_CRYPTO_SERVICE_PROTOCOL;

STATIC_ASSERT(OFFSET_OF(ZR_CRYPTO_SERVICE_PROTOCOL, VerifyDetachedSignature) == 86 * sizeof(VOID *), "slot 86");

extern EFI_GUID gZrCryptoServiceProtocolGuid;

#endif
