/** @file
  The platform's limit on update image sizes.
**/

#ifndef ZR_PROTOCOL_IMAGE_SIZE_LIMIT_H_
#define ZR_PROTOCOL_IMAGE_SIZE_LIMIT_H_

#include <Uefi.h>

#define ZR_IMAGE_SIZE_LIMIT_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x07EA86B7, 0x80BC, 0x4002,                                                                                        \
    {                                                                                                                  \
      0x87, 0xBF, 0x82, 0x68, 0x2D, 0xE0, 0xCF, 0x0D                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)
typedef struct {
  UINT8 Reserved0[16];
  UINT64 HalfMaxImageSize;  ///< the only field read: half the largest allowed image
  UINT8 Reserved1[1144];
} ZR_IMAGE_LIMIT_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_IMAGE_LIMIT_RECORD) == 1168, "image limit record");

typedef EFI_STATUS(EFIAPI *ZR_GET_LIMIT_RECORD)(ZR_IMAGE_LIMIT_RECORD *Record);

typedef struct {
  ZR_GET_LIMIT_RECORD GetLimitRecord;
} ZR_IMAGE_SIZE_LIMIT_PROTOCOL;

extern EFI_GUID gZrImageSizeLimitProtocolGuid;

#endif
