/** @file
  The platform's RAM disk factory: zero-filled disks with Block I/O and
  Disk I/O.
**/

#ifndef ZR_PROTOCOL_RAM_DISK_FACTORY_H_
#define ZR_PROTOCOL_RAM_DISK_FACTORY_H_

#include <Uefi.h>

#define ZR_RAM_DISK_FACTORY_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x46EFCFC1, 0x1CBE, 0x4351,                                                                                        \
    {                                                                                                                  \
      0xA2, 0x44, 0xCF, 0x2F, 0x29, 0x23, 0xF7, 0x3C                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_RAM_DISK_FACTORY_PROTOCOL ZR_RAM_DISK_FACTORY_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_CREATE_RAM_DISK)(ZR_RAM_DISK_FACTORY_PROTOCOL *This, UINT64 Size, EFI_HANDLE *Handle);

struct ZR_RAM_DISK_FACTORY_PROTOCOL {
  ZR_CREATE_RAM_DISK CreateRamDisk;  ///< slot 0
};

extern EFI_GUID gZrRamDiskFactoryProtocolGuid;

#endif
