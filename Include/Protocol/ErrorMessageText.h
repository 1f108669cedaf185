/** @file
  Texts of POST error codes, asked of every provider in handle-database
  order; the first that answers EFI_SUCCESS supplies them. Out-pointers a
  caller does not want are NULL; the strings given are pool buffers that
  the caller frees. Providers answer EFI_SUCCESS only for codes they own.
**/

#ifndef ZR_PROTOCOL_ERROR_MESSAGE_TEXT_H_
#define ZR_PROTOCOL_ERROR_MESSAGE_TEXT_H_

#include <Uefi.h>

#define ZR_ERROR_MESSAGE_TEXT_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x55328225, 0x294A, 0x413F,                                                                                        \
    {                                                                                                                  \
      0xBC, 0x6B, 0xED, 0xE4, 0x7E, 0xD3, 0xB6, 0x24                                                                   \
    }                                                                                                                  \
  }

/// One row of a provider's code table: string ids of its own package.
#pragma pack(push, 1)
typedef struct {
  UINT32 Code;
  UINT16 DescriptionId;
  UINT16 ItemId;
  UINT16 FooterId;
  UINT16 Reserved;  ///< 0
} ZR_ERROR_MESSAGE_ENTRY;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_ERROR_MESSAGE_ENTRY) == 12, "error message entry");

/// Language NULL: the platform language.
typedef EFI_STATUS(EFIAPI *ZR_GET_MESSAGE_TEXT)(UINT32 Code, CHAR8 *Language, CHAR16 **Description, CHAR16 **Item,
                                                CHAR16 **Footer);

typedef struct {
  ZR_GET_MESSAGE_TEXT GetMessageText;
} ZR_ERROR_MESSAGE_TEXT_PROTOCOL;

extern EFI_GUID gZrErrorMessageTextProtocolGuid;

#endif
