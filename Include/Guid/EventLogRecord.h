/** @file
  The 16-byte platform event-log record sent with EventRecordStatusCode.
**/

#ifndef ZR_GUID_EVENT_LOG_RECORD_H_
#define ZR_GUID_EVENT_LOG_RECORD_H_

#include <Uefi.h>

#define ZR_EVENT_RECORD_STATUS_TYPE   0x40000001u
#define ZR_EVENT_RECORD_STATUS_VALUE  0xF0870000u

#define ZR_EVENT_CATEGORY_SMM_VIOLATION  0x82
#define ZR_EVENT_CATEGORY_ME             0x86

#pragma pack(push, 1)
typedef struct {
  UINT8    Reserved[8];  ///< Zero.
  UINT8    Category;
  UINT8    Code;
  UINT8    Qualifier;
  UINT8    Data[5];
} ZR_EVENT_LOG_RECORD;
#pragma pack(pop)

STATIC_ASSERT (sizeof (ZR_EVENT_LOG_RECORD) == 16, "event log record");

#endif
