/** @file
  One table per registered variable record, through which the registry runs
  its record operations on that record.
**/

#ifndef ZR_PROTOCOL_VARIABLE_RECORD_OPS_H_
#define ZR_PROTOCOL_VARIABLE_RECORD_OPS_H_

#include <Uefi.h>

#define ZR_VARIABLE_RECORD_OPS_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0x84F50270, 0xB497, 0x450D,                                                                                        \
    {                                                                                                                  \
      0x98, 0xAF, 0xF5, 0xCB, 0x39, 0x24, 0x20, 0xF5                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_VARIABLE_RECORD_OP)(UINT16 *Arg);

/// Slot 3 is reserved and always EFI_UNSUPPORTED.
typedef struct {
  ZR_VARIABLE_RECORD_OP Slot[5];
} ZR_VARIABLE_RECORD_OPS_PROTOCOL;

STATIC_ASSERT(sizeof(ZR_VARIABLE_RECORD_OPS_PROTOCOL) == 5 * sizeof(VOID *), "record ops");

extern EFI_GUID gZrVariableRecordOpsProtocolGuid;

#endif
