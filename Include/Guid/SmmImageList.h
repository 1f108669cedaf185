/** @file
  The platform's list of loaded SMM images, whose head address lives in
  PcdSmmImageListHead: the SMM CPU driver names the image of a violation's
  address from it.
**/

#ifndef ZR_GUID_SMM_IMAGE_LIST_H_
#define ZR_GUID_SMM_IMAGE_LIST_H_

#include <Uefi.h>

#pragma pack(push, 1)
typedef struct {
  LIST_ENTRY Link;
  UINT64 Reserved0;
  EFI_GUID FileGuid;
  UINT32 Size;
  UINT32 Reserved1;
  UINT64 Base;
} ZR_SMM_IMAGE_LIST_ENTRY;
#pragma pack(pop)

STATIC_ASSERT(OFFSET_OF(ZR_SMM_IMAGE_LIST_ENTRY, FileGuid) == 0x18, "file GUID");
STATIC_ASSERT(OFFSET_OF(ZR_SMM_IMAGE_LIST_ENTRY, Size) == 0x28, "size");
STATIC_ASSERT(OFFSET_OF(ZR_SMM_IMAGE_LIST_ENTRY, Base) == 0x30, "base");

#endif
