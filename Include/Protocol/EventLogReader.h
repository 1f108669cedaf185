/** @file
  The newest records of the platform's event log. No This pointer.
**/

#ifndef ZR_PROTOCOL_EVENT_LOG_READER_H_
#define ZR_PROTOCOL_EVENT_LOG_READER_H_

#include <Uefi.h>
#include <Guid/EventLogRecord.h>

#define ZR_EVENT_LOG_READER_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xE5B0EF6F, 0x9AF4, 0x4F72,                                                                                        \
    {                                                                                                                  \
      0xAA, 0x5D, 0xC0, 0xA2, 0x52, 0xDE, 0xF2, 0x6C                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_EVENT_LOG_NOT_CALLED)(VOID);

/// Count: in the number wanted, out the number returned; the caller frees Records.
typedef EFI_STATUS(EFIAPI *ZR_GET_NEWEST_RECORDS)(ZR_EVENT_LOG_RECORD **Records, UINTN *Count);

typedef struct {
  ZR_EVENT_LOG_NOT_CALLED Reserved0;       ///< slot 0
  ZR_GET_NEWEST_RECORDS GetNewestRecords;  ///< slot 1
} ZR_EVENT_LOG_READER_PROTOCOL;

extern EFI_GUID gZrEventLogReaderProtocolGuid;

#endif
