/** @file
  The recovery request record that the recovery SMM handler hands out, and the
  launch record an image receives when it is started with the load options
  0x00F0 or 0x0F11: the code followed by that request record.
**/

#ifndef ZR_GUID_RECOVERY_REQUEST_RECORD_H_
#define ZR_GUID_RECOVERY_REQUEST_RECORD_H_

#include <Uefi.h>

#define ZR_RECOVERY_REQUEST_RECORD_SIZE 32

/// Load-option codes that are replaced by the launch record.
#define ZR_LAUNCH_CODE_RECOVERY     0x00F0
#define ZR_LAUNCH_CODE_RECOVERY_ALT 0x0F11

#pragma pack(push, 1)

/// Opaque to everyone but the SMM handler; passed on unchanged.
typedef struct {
  UINT8 Bytes[ZR_RECOVERY_REQUEST_RECORD_SIZE];
} ZR_RECOVERY_REQUEST_RECORD;

typedef struct {
  UINT16 Code;                         ///< ZR_LAUNCH_CODE_RECOVERY or ZR_LAUNCH_CODE_RECOVERY_ALT.
  ZR_RECOVERY_REQUEST_RECORD Request;  ///< All zero when no request was fetched.
} ZR_LAUNCH_RECORD;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_RECOVERY_REQUEST_RECORD) == 32, "RecoveryRequestRecord is 32 bytes");
STATIC_ASSERT(sizeof(ZR_LAUNCH_RECORD) == 34, "LaunchRecord is 34 bytes");

#endif
