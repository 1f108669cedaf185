/** @file
  An error reported through ReportStatusCode for display at boot.
**/

#ifndef ZR_GUID_ERROR_REPORT_RECORD_H_
#define ZR_GUID_ERROR_REPORT_RECORD_H_

#include <Uefi.h>

/// Severity types of a reported error (EFI_ERROR_CODE with a severity).
#define ZR_ERROR_TYPE_MINOR         0x40000002u
#define ZR_ERROR_TYPE_MAJOR         0x80000002u
#define ZR_ERROR_TYPE_UNRECOVERED   0x90000002u
#define ZR_ERROR_TYPE_UNCONTAINED   0xA0000002u
#define ZR_ERROR_TYPE_PLATFORM_F002 0x8000F002u
#define ZR_ERROR_TYPE_PLATFORM_F102 0x8000F102u
#define ZR_ERROR_TYPE_PLATFORM_F202 0x8000F202u
#define ZR_ERROR_TYPE_PLATFORM_F302 0x8000F302u

#pragma pack(push, 1)
typedef struct {
  UINT32 Type;   ///< EFI_ERROR_CODE with a severity.
  UINT32 Value;  ///< 0xF0ccnnnn, class byte cc.
} ZR_ERROR_REPORT_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_ERROR_REPORT_RECORD) == 8, "error report record");

#endif
