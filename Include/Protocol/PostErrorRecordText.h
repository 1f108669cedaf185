/** @file
  The item text of a record that carries a POST error code: record byte 0
  is 6 and the UINT32 code sits at byte 9. No This pointer.
**/

#ifndef ZR_PROTOCOL_POST_ERROR_RECORD_TEXT_H_
#define ZR_PROTOCOL_POST_ERROR_RECORD_TEXT_H_

#include <Uefi.h>

#define ZR_POST_ERROR_RECORD_TEXT_PROTOCOL_GUID                                                                        \
  {                                                                                                                    \
    0xE4FDF490, 0x2142, 0x4393,                                                                                        \
    {                                                                                                                  \
      0x83, 0x58, 0xC2, 0x25, 0x6A, 0x05, 0x3D, 0x61                                                                   \
    }                                                                                                                  \
  }

#define ZR_POST_ERROR_RECORD_KIND        6
#define ZR_POST_ERROR_RECORD_CODE_OFFSET 9

/// ItemText is a pool string that the caller frees.
typedef EFI_STATUS(EFIAPI *ZR_GET_RECORD_ITEM_TEXT)(CONST UINT8 *Record, CHAR8 *Language, CHAR16 **ItemText);

typedef struct {
  ZR_GET_RECORD_ITEM_TEXT GetRecordItemText;
} ZR_POST_ERROR_RECORD_TEXT_PROTOCOL;

extern EFI_GUID gZrPostErrorRecordTextProtocolGuid;

#endif
