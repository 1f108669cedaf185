/** @file
  ZrMfgErrorData: the manufacturing POST-error log, a ring of 16 error codes
  with the date and time they were logged (FactoryConfigGuid, NV+BS+RT).
**/

#ifndef ZR_GUID_MANUFACTURING_ERROR_LOG_H_
#define ZR_GUID_MANUFACTURING_ERROR_LOG_H_

#include <Uefi.h>

#define ZR_MFG_ERROR_LOG_NAME    L"ZrMfgErrorData"
#define ZR_MFG_ERROR_LOG_ENTRIES 16

#pragma pack(push, 1)
typedef struct {
  UINT32 Code;
  UINT16 Year;  ///< 2000 + the RTC year
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Reserved[2];
} ZR_MFG_ERROR_LOG_ENTRY;

typedef struct {
  UINT32 Count;  ///< entries held, 0..16
  UINT32 Next;   ///< entry written next, 0..15
  ZR_MFG_ERROR_LOG_ENTRY Entry[ZR_MFG_ERROR_LOG_ENTRIES];
} ZR_MFG_ERROR_LOG;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_MFG_ERROR_LOG_ENTRY) == 12, "log entry");
STATIC_ASSERT(sizeof(ZR_MFG_ERROR_LOG) == 200, "ZrMfgErrorData");

#endif
