/** @file
  The error reports collected in DXE: the interface is a pointer to a list
  head whose nodes are a LIST_ENTRY followed by an ErrorReportRecord.
**/

#ifndef ZR_PROTOCOL_ERROR_REPORT_LIST_H_
#define ZR_PROTOCOL_ERROR_REPORT_LIST_H_

#include <Uefi.h>
#include <Guid/ErrorReportRecord.h>

#define ZR_ERROR_REPORT_LIST_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0xF447D1DD, 0x1205, 0x4AC2,                                                                                        \
    {                                                                                                                  \
      0xBA, 0x53, 0xB7, 0xD6, 0x5A, 0x31, 0xD3, 0x12                                                                   \
    }                                                                                                                  \
  }

typedef struct {
  LIST_ENTRY Link;
  ZR_ERROR_REPORT_RECORD Record;
} ZR_ERROR_REPORT_LIST_NODE;

extern EFI_GUID gZrErrorReportListProtocolGuid;

#endif
