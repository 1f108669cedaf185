/** @file
  PD controller names, versions and flashing, installed by TypeCPdUpdate.
  No This pointer.
**/

#ifndef ZR_PROTOCOL_PD_FIRMWARE_UPDATE_H_
#define ZR_PROTOCOL_PD_FIRMWARE_UPDATE_H_

#include <Uefi.h>

#define ZR_PD_FIRMWARE_UPDATE_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x2F519333, 0xAD80, 0x4DBA,                                                                                        \
    {                                                                                                                  \
      0x8E, 0x32, 0x5D, 0x83, 0x8A, 0xE1, 0x76, 0xD8                                                                   \
    }                                                                                                                  \
  }

/// The array and the names belong to the caller.
typedef EFI_STATUS(EFIAPI *ZR_PD_GET_CONTROLLER_NAMES)(UINTN *Count, CHAR16 ***Names);
typedef EFI_STATUS(EFIAPI *ZR_PD_GET_VERSION)(UINT8 Index, UINT16 Version[4]);
typedef EFI_STATUS(EFIAPI *ZR_PD_START_UPDATE)(UINT8 Index);
typedef EFI_STATUS(EFIAPI *ZR_PD_GET_PROGRESS)(UINT8 Index, UINT8 *Percent);

typedef struct {
  ZR_PD_GET_CONTROLLER_NAMES GetControllerNames;
  ZR_PD_GET_VERSION GetCurrentVersion;
  ZR_PD_GET_VERSION GetImageVersion;
  ZR_PD_START_UPDATE StartUpdate;
  ZR_PD_GET_PROGRESS GetProgress;
} ZR_PD_FIRMWARE_UPDATE_PROTOCOL;

STATIC_ASSERT(sizeof(ZR_PD_FIRMWARE_UPDATE_PROTOCOL) == 40, "five members");

extern EFI_GUID gZrPdFirmwareUpdateProtocolGuid;

#endif
