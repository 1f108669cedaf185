/** @file
  Requests to the platform's security SMM handler (the TPM clear of the
  cover-removal policy).
**/

#ifndef ZR_GUID_SECURITY_SMM_REQUEST_H_
#define ZR_GUID_SECURITY_SMM_REQUEST_H_

#include <Uefi.h>

#define ZR_SECURITY_SMM_REQUEST_GUID                                                                                   \
  {                                                                                                                    \
    0xA9878BEC, 0x41E6, 0x45FE,                                                                                        \
    {                                                                                                                  \
      0x81, 0x48, 0x2F, 0x68, 0xC0, 0xF7, 0xF8, 0x86                                                                   \
    }                                                                                                                  \
  }

#define ZR_SECURITY_SMM_CLEAR_TPM 4

#pragma pack(push, 1)
typedef struct {
  UINT32 Function;
  UINT32 Reserved;
  UINT64 Status;          ///< preset EFI_NOT_FOUND; the handler's answer
  UINT64 PayloadAddress;  ///< 0
  UINT64 PayloadSize;     ///< 0
} ZR_SECURITY_SMM_REQUEST;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_SECURITY_SMM_REQUEST) == 32, "security request body");

extern EFI_GUID gZrSecuritySmmRequestGuid;

#endif
