/** @file
  "HDDP": the cache of resolved hard-drive boot paths that the boot option
  library shares with the platform's boot manager. A multi-instance device
  path, one full partition path per instance, the most recently used first.
**/

#ifndef ZR_GUID_HD_BOOT_DEVICE_PATH_VARIABLE_H_
#define ZR_GUID_HD_BOOT_DEVICE_PATH_VARIABLE_H_

#include <Uefi.h>

#define ZR_HD_BOOT_DEVICE_PATH_VARIABLE_GUID                                                                           \
  {                                                                                                                    \
    0xFAB7E9E1, 0x39DD, 0x4F2B,                                                                                        \
    {                                                                                                                  \
      0x84, 0x08, 0xE2, 0x0E, 0x90, 0x6C, 0xB6, 0xDE                                                                   \
    }                                                                                                                  \
  }

#define ZR_HD_BOOT_DEVICE_PATH_VARIABLE_NAME L"HDDP"

extern EFI_GUID gHdBootDevicePathVariablGuid;

#endif
