/** @file
  Header of every image that the firmware update manager hands to a device driver.
**/

#ifndef ZR_GUID_UPDATE_IMAGE_HEADER_H_
#define ZR_GUID_UPDATE_IMAGE_HEADER_H_

#include <Uefi.h>
#include <Uefi/UefiSpec.h>  // EFI_CAPSULE_HEADER

/// Drivers that take their payload at a fixed offset rather than at HeaderSize.
#define ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET 288

#pragma pack(push, 1)
typedef struct {
  EFI_CAPSULE_HEADER Capsule;  ///< GUID, header size, flags, image size.
  UINT32 Version;
} ZR_UPDATE_IMAGE_HEADER;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_UPDATE_IMAGE_HEADER) == 32, "update image header");
STATIC_ASSERT(OFFSET_OF(ZR_UPDATE_IMAGE_HEADER, Version) == 28, "version at 28");

#endif
