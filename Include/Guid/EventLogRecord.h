/** @file
  The 16-byte platform event-log record sent with EventRecordStatusCode.
**/

#ifndef ZR_GUID_EVENT_LOG_RECORD_H_
#define ZR_GUID_EVENT_LOG_RECORD_H_

#include <Uefi.h>
#include <Pi/PiStatusCode.h>

#define ZR_EVENT_RECORD_STATUS_TYPE  0x40000001u
#define ZR_EVENT_RECORD_STATUS_VALUE 0xF0870000u

#define ZR_EVENT_CATEGORY_SMM_VIOLATION 0x82
#define ZR_EVENT_CATEGORY_ME            0x86

#define ZR_EVENT_QUALIFIER_SMM_VIOLATION 0x06
#define ZR_EVENT_QUALIFIER_ME            0x04

/// ME event codes (category 0x86): the character each one is shown as.
#define ZR_ME_EVENT_FLASH_FAILED    0x28  ///< '(' ME flash failed
#define ZR_ME_EVENT_FLASH_SUCCEEDED 0x29  ///< ')' ME flash succeeded
#define ZR_ME_EVENT_IMAGE_INVALID   0x2B  ///< '+' image missing, too small or not authentic
#define ZR_ME_EVENT_INTERRUPTED     0x2D  ///< '-' an interrupted update was found at boot
#define ZR_ME_EVENT_NOT_NORMAL      0x24  ///< '$' update finished, ME not in the normal state
#define ZR_ME_EVENT_RESTORE_STARTED 0x25  ///< '%' restore from MeCurrent.BIN started
#define ZR_ME_EVENT_NO_IMAGE        0x2A  ///< '*' no image file found for the restore
#define ZR_ME_EVENT_DISABLED_MODE3  0x26  ///< '&' ME state 4 with operation mode 3 at boot
#define ZR_ME_EVENT_STATUS2_BIT6    0x23  ///< '#' ME status 2 bit 6 set at boot

#pragma pack(push, 1)
typedef struct {
  UINT8 Reserved[8];  ///< Zero.
  UINT8 Category;
  UINT8 Code;
  UINT8 Qualifier;
  UINT8 Data[5];
} ZR_EVENT_LOG_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_EVENT_LOG_RECORD) == 16, "event log record");

/// The data of EventRecordStatusCode: the status-code data header, then the record.
#pragma pack(push, 1)
typedef struct {
  EFI_STATUS_CODE_DATA Header;  ///< HeaderSize 20, Size 16, Type gEfiStatusCodeSpecificDataGuid
  ZR_EVENT_LOG_RECORD Record;
} ZR_EVENT_RECORD_STATUS_DATA;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_EVENT_RECORD_STATUS_DATA) == 36, "event record status-code data");

#endif
