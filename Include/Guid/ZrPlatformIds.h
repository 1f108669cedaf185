/** @file
  The platform ids that PcdPlatformId takes from the board straps.
**/

#ifndef ZR_GUID_PLATFORM_IDS_H_
#define ZR_GUID_PLATFORM_IDS_H_

#include <Uefi.h>

#define ZR_PLATFORM_ID_B5 0x7E1A00B5u
#define ZR_PLATFORM_ID_B6 0x7E1A00B6u
#define ZR_PLATFORM_ID_B7 0x7E1A00B7u

#define ZR_IS_KNOWN_PLATFORM(Id)                                                                                       \
  (((Id) == ZR_PLATFORM_ID_B5) || ((Id) == ZR_PLATFORM_ID_B6) || ((Id) == ZR_PLATFORM_ID_B7))

#endif
