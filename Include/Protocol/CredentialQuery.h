/** @file
  The platform's credential service: stores the setup passwords, checks
  them against the password policy and commits or drops pending changes.

  Members take no This pointer. Slots that the system never calls are
  reserved.
**/

#ifndef ZR_PROTOCOL_CREDENTIAL_QUERY_H_
#define ZR_PROTOCOL_CREDENTIAL_QUERY_H_

#include <Uefi.h>

#define ZR_CREDENTIAL_QUERY_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xDC6FB3A7, 0x45C9, 0x6444,                                                                                        \
    {                                                                                                                  \
      0xFC, 0xDE, 0x37, 0x9C, 0x56, 0xAD, 0x38, 0x7B                                                                   \
    }                                                                                                                  \
  }

#define ZR_CREDENTIAL_RECORD_SIZE 188

#pragma pack(push, 1)
/// What QueryCredential fills; the first UINT64 is the credential handle.
typedef struct {
  UINT64 Handle;
  UINT8 Data[ZR_CREDENTIAL_RECORD_SIZE - sizeof(UINT64)];
} ZR_CREDENTIAL_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_CREDENTIAL_RECORD) == ZR_CREDENTIAL_RECORD_SIZE, "credential record");

typedef EFI_STATUS(EFIAPI *ZR_SET_CREDENTIAL)(CHAR16 *Name, CHAR16 *Password, UINT32 *Value);
typedef EFI_STATUS(EFIAPI *ZR_CHANGE_CREDENTIAL)(UINT64 Handle, UINT8 Mode, CHAR16 *OldOrNewPassword,
                                                 CHAR16 *NewPassword);
typedef BOOLEAN(EFIAPI *ZR_CLEAR_CREDENTIAL)(UINT64 Handle);
typedef BOOLEAN(EFIAPI *ZR_VERIFY_CREDENTIAL)(UINT64 Handle, UINT8 Mode, UINT64 Reserved, CHAR16 *Password,
                                              UINTN ByteLength);
typedef EFI_STATUS(EFIAPI *ZR_QUERY_CREDENTIAL)(CHAR16 *Name, CHAR16 *Scope, UINTN *Size, ZR_CREDENTIAL_RECORD *Record,
                                                UINT64 *State);
typedef EFI_STATUS(EFIAPI *ZR_CHECK_CREDENTIAL_WRITABLE)(VOID);
typedef VOID(EFIAPI *ZR_FINISH_CREDENTIAL_CHANGES)(UINT8 Commit);

typedef struct {
  ZR_SET_CREDENTIAL SetCredential;                       ///< slot 0
  ZR_CHANGE_CREDENTIAL ChangeCredential;                 ///< slot 1
  ZR_CLEAR_CREDENTIAL ClearCredential;                   ///< slot 2
  ZR_VERIFY_CREDENTIAL VerifyCredential;                 ///< slot 3
  VOID *Reserved4[3];                                    ///< slots 4-6
  ZR_QUERY_CREDENTIAL QueryCredential;                   ///< slot 7
  VOID *Reserved8[5];                                    ///< slots 8-12
  ZR_CHECK_CREDENTIAL_WRITABLE CheckCredentialWritable;  ///< slot 13
  ZR_FINISH_CREDENTIAL_CHANGES FinishCredentialChanges;  ///< slot 14
} ZR_CREDENTIAL_QUERY_PROTOCOL;

STATIC_ASSERT(sizeof(ZR_CREDENTIAL_QUERY_PROTOCOL) == 15 * sizeof(VOID *), "15 slots");

extern EFI_GUID gZrCredentialQueryProtocolGuid;

#endif
