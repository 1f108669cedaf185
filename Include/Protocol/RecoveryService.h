/** @file
  The OS recovery service: platform components ask for a recovery run.
  Members take no This.
**/

#ifndef ZR_PROTOCOL_RECOVERY_SERVICE_H_
#define ZR_PROTOCOL_RECOVERY_SERVICE_H_

#include <Uefi.h>

#define ZR_RECOVERY_SERVICE_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x427C9B9E, 0x1470, 0x4251,                                                                                        \
    {                                                                                                                  \
      0x85, 0x56, 0xB2, 0x3F, 0x55, 0x20, 0xB5, 0x74                                                                   \
    }                                                                                                                  \
  }

/// Trigger types.
#define ZR_RECOVERY_TRIGGER_USER          1
#define ZR_RECOVERY_TRIGGER_BOOT_FAILURE  2
#define ZR_RECOVERY_TRIGGER_OS_REQUEST    3
#define ZR_RECOVERY_TRIGGER_RUNTIME_GUARD 4

/// Returns only when no recovery ran; a run ends in a reset. RequestRecord
/// is the 32-byte record of the recovery SMM handler, or NULL.
typedef EFI_STATUS(EFIAPI *ZR_START_RECOVERY)(UINT32 Type, UINT8 *RequestRecord);

/// The message that recovery after a boot failure has no hard-drive option.
typedef EFI_STATUS(EFIAPI *ZR_SHOW_NO_DISK_OPTION_MESSAGE)(INT32 Kind);

typedef struct {
  ZR_START_RECOVERY StartRecovery;                         ///< slot 0
  ZR_SHOW_NO_DISK_OPTION_MESSAGE ShowNoDiskOptionMessage;  ///< slot 1
} ZR_RECOVERY_SERVICE_PROTOCOL;

extern EFI_GUID gZrRecoveryServiceProtocolGuid;

#endif
