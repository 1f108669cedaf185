/** @file
  The payload of every message to the recovery SMM handler.
**/

#ifndef ZR_GUID_RECOVERY_SMM_RECORD_H_
#define ZR_GUID_RECOVERY_SMM_RECORD_H_

#include <Uefi.h>
#include <Guid/RecoveryRequestRecord.h>

/// Function codes.
#define ZR_RECOVERY_SMM_FETCH_REQUEST 4
#define ZR_RECOVERY_SMM_ACCEPTED      5
#define ZR_RECOVERY_SMM_STARTED       6
#define ZR_RECOVERY_SMM_CANCELLED     7
#define ZR_RECOVERY_SMM_FINISHED      8

/// Source of the finished message when no manifest was tried.
#define ZR_RECOVERY_SMM_NO_SOURCE 4

#pragma pack(push, 1)

typedef struct {
  ZR_RECOVERY_REQUEST_RECORD RequestRecord;
  UINT8 Type;
  UINT32 Source;
  UINT8 ResetRequired;  ///< written by the handler
  UINT8 NoPendingWorkAtEndOfDxe;
} ZR_RECOVERY_SMM_RECORD;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_RECOVERY_SMM_RECORD) == 39, "RecoverySmmRecord is 39 bytes");
STATIC_ASSERT(OFFSET_OF(ZR_RECOVERY_SMM_RECORD, ResetRequired) == 37, "ResetRequired at 37");

extern EFI_GUID gZrRecoverySmmRequestGuid;

#endif
