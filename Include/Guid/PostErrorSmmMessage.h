/** @file
  The POST-error request to the SMM handler that keeps the error reports of
  SMM, and the entries of its answer.
**/

#ifndef ZR_GUID_POST_ERROR_SMM_MESSAGE_H_
#define ZR_GUID_POST_ERROR_SMM_MESSAGE_H_

#include <Uefi.h>

#define ZR_POST_ERROR_SMM_MESSAGE_GUID                                                                                 \
  {                                                                                                                    \
    0xFC98052C, 0x6F6F, 0x47B3,                                                                                        \
    {                                                                                                                  \
      0x94, 0xA7, 0xF6, 0x0C, 0x3D, 0x7E, 0x58, 0xA9                                                                   \
    }                                                                                                                  \
  }

#define ZR_POST_ERROR_SMM_PROBE 0  ///< are there reports
#define ZR_POST_ERROR_SMM_FETCH 1

#pragma pack(push, 1)
typedef struct {
  UINT8 Function;
  UINT8 Reserved[7];
  UINT64 DataAddress;  ///< 0: the handler tells the size it needs
  UINT64 DataSize;
  EFI_STATUS Status;  ///< preset EFI_NOT_FOUND; written by the handler
} ZR_POST_ERROR_SMM_REQUEST;

/// An entry of the answer; a non-zero DataPointer means that an
/// EFI_STATUS_CODE_DATA header and its data follow the entry.
typedef struct {
  UINT32 Type;
  UINT32 Value;
  UINT8 Reserved[24];
  UINT64 DataPointer;
} ZR_POST_ERROR_SMM_ENTRY;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_POST_ERROR_SMM_REQUEST) == 32, "POST-error request body");
STATIC_ASSERT(sizeof(ZR_POST_ERROR_SMM_ENTRY) == 40, "POST-error SMM entry");

extern EFI_GUID gZrPostErrorSmmMessageGuid;

#endif
