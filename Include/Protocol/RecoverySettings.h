/** @file
  The platform's OS-recovery settings: where the agent files come from,
  what the OS-side agent gets, and the trigger and recovery policies.
  Members take no This.
**/

#ifndef ZR_PROTOCOL_RECOVERY_SETTINGS_H_
#define ZR_PROTOCOL_RECOVERY_SETTINGS_H_

#include <Uefi.h>

#define ZR_RECOVERY_SETTINGS_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0xC77043D6, 0x1D67, 0x49CB,                                                                                        \
    {                                                                                                                  \
      0x9C, 0x27, 0x0F, 0x88, 0x1D, 0xCB, 0xD4, 0x45                                                                   \
    }                                                                                                                  \
  }

#define ZR_RECOVERY_KEY_SIZE 256

#pragma pack(push, 1)

/// Filled by the service into a zeroed runtime-pool record of the caller.
/// The three strings are pool buffers that the caller frees.
typedef struct {
  UINT8 Reserved0[2];
  UINT8 Key[ZR_RECOVERY_KEY_SIZE];  ///< offset 2: verification key
  UINT8 Reserved1[6];
  CHAR16 *UserName;  ///< offset 264
  UINT8 Reserved2[8];
  CHAR16 *Password;  ///< offset 280
  UINT8 Reserved3[8];
  CHAR16 *Url;  ///< offset 296
  UINT8 Reserved4[16];
} ZR_RECOVERY_CONFIG_RECORD;

/// The 8-byte buffer of GetTriggerPolicy and GetRecoveryPolicy.
typedef struct {
  UINT32 Bits;   ///< recovery policy: see ZR_RECOVERY_POLICY_*
  UINT32 Flags;  ///< published to the OS-side agent
} ZR_RECOVERY_POLICY_RECORD;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_RECOVERY_CONFIG_RECORD) == 320, "RecoveryConfigRecord is 320 bytes");
STATIC_ASSERT(OFFSET_OF(ZR_RECOVERY_CONFIG_RECORD, UserName) == 264, "UserName at 264");
STATIC_ASSERT(OFFSET_OF(ZR_RECOVERY_CONFIG_RECORD, Password) == 280, "Password at 280");
STATIC_ASSERT(OFFSET_OF(ZR_RECOVERY_CONFIG_RECORD, Url) == 296, "Url at 296");
STATIC_ASSERT(sizeof(ZR_RECOVERY_POLICY_RECORD) == 8, "RecoveryPolicyRecord is 8 bytes");

/// Recovery-policy bits.
#define ZR_RECOVERY_POLICY_SKIP_WIRELESS_PREP BIT1
#define ZR_RECOVERY_POLICY_EMBEDDED_SOURCE    BIT3
#define ZR_RECOVERY_POLICY_RUN_PENDING_HOOKS  BIT4
#define ZR_RECOVERY_POLICY_RETRY_INTERVAL(b)  (((b) >> 8) & 0xF)   ///< units of 5 minutes
#define ZR_RECOVERY_POLICY_ATTEMPTS(b)        (((b) >> 12) & 0x7)  ///< 0: no limit

typedef EFI_STATUS(EFIAPI *ZR_GET_RECOVERY_CONFIG)(ZR_RECOVERY_CONFIG_RECORD *Record);
typedef EFI_STATUS(EFIAPI *ZR_GET_RECOVERY_POLICY)(UINT8 *Buffer, UINTN Size);
typedef EFI_STATUS(EFIAPI *ZR_RECOVERY_SETTINGS_RESERVED)(VOID);

typedef struct {
  ZR_GET_RECOVERY_CONFIG GetAgentConfig;     ///< slot 0
  ZR_GET_RECOVERY_CONFIG GetImageConfig;     ///< slot 1
  ZR_RECOVERY_SETTINGS_RESERVED Reserved2;   ///< slot 2
  ZR_GET_RECOVERY_POLICY GetTriggerPolicy;   ///< slot 3
  ZR_GET_RECOVERY_POLICY GetRecoveryPolicy;  ///< slot 4
} ZR_RECOVERY_SETTINGS_PROTOCOL;

extern EFI_GUID gZrRecoverySettingsProtocolGuid;

#endif
