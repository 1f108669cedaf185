/** @file
  The platform's device-firmware update manager. Device drivers register
  with it, get images through their callback, show progress and report the
  outcome. Its members take no This pointer.
**/

#ifndef ZR_PROTOCOL_FIRMWARE_UPDATE_MANAGER_H_
#define ZR_PROTOCOL_FIRMWARE_UPDATE_MANAGER_H_

#include <Uefi.h>
#include <Guid/UpdateImageHeader.h>

#define ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL_GUID                                                                       \
  {                                                                                                                    \
    0xD2121B93, 0x10B1, 0x4AA3,                                                                                        \
    {                                                                                                                  \
      0xB9, 0xF7, 0xFD, 0x83, 0x2A, 0xB2, 0x55, 0xA1                                                                   \
    }                                                                                                                  \
  }

/// Fixed RegisterDevice arguments.
#define ZR_UPDATE_DEVICE_KIND  2
#define ZR_UPDATE_DEVICE_COUNT 1
#define ZR_UPDATE_DEVICE_CLASS 0x8010

/// ESRT last-attempt status codes used by the drivers.
#define ZR_LAST_ATTEMPT_SUCCESS           0
#define ZR_LAST_ATTEMPT_UNSUCCESSFUL      1
#define ZR_LAST_ATTEMPT_OUT_OF_RESOURCES  2
#define ZR_LAST_ATTEMPT_INCORRECT_VERSION 3
#define ZR_LAST_ATTEMPT_INVALID_FORMAT    4
#define ZR_LAST_ATTEMPT_AUTH_ERROR        5
#define ZR_LAST_ATTEMPT_PWR_EVT_AC        6
#define ZR_LAST_ATTEMPT_PWR_EVT_BATT      7

/// Gets one matching image, valid during the call; its result is not the
/// outcome of the update (that goes through ReportUpdateStatus).
typedef EFI_STATUS(EFIAPI *ZR_DEVICE_UPDATE_CALLBACK)(ZR_UPDATE_IMAGE_HEADER *Image);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_REGISTER_DEVICE)(EFI_GUID *DeviceGuid, UINT32 Kind, UINT32 CurrentVersion,
                                                      UINT32 Count, UINT32 Class, UINT32 Flags, CHAR8 *LongName,
                                                      CHAR8 *ShortName, ZR_DEVICE_UPDATE_CALLBACK Callback);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_SHOW_PROGRESS)(EFI_GUID *PackageGuid, UINT16 Line1, UINT16 Line2, UINT16 Line3,
                                                    UINT16 TitleId, CHAR16 *CurrentVersionText, CHAR16 *NewVersionText,
                                                    UINT8 Percent, UINT8 Flag);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_SHOW_ERROR)(EFI_GUID *PackageGuid, UINT16 Line1, UINT16 Line2, UINT16 Line3,
                                                 UINT16 Line4, UINT16 TitleId, UINT16 InfoStringId);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_NOT_CALLED)(VOID);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_READ_FILE)(VOID **Buffer, UINTN *Size, CHAR16 *FileName);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_VERIFY_IMAGE)(ZR_UPDATE_IMAGE_HEADER *Image, UINTN Size);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_REPORT_STATUS)(EFI_GUID *DeviceGuid, UINT32 AttemptVersion,
                                                    UINT32 LastAttemptStatus, UINT32 CurrentVersion);

typedef EFI_STATUS(EFIAPI *ZR_UPDATE_GET_VERSION_INFO)(EFI_GUID *DeviceGuid, UINT32 *VersionA, UINT32 *VersionB,
                                                       UINT32 *CurrentVersion);

typedef struct {
  ZR_UPDATE_REGISTER_DEVICE RegisterDevice;    ///< slot 0
  ZR_UPDATE_SHOW_PROGRESS ShowUpdateProgress;  ///< slot 1
  ZR_UPDATE_SHOW_ERROR ShowUpdateError;        ///< slot 2
  ZR_UPDATE_NOT_CALLED Reserved3;              ///< slot 3
  ZR_UPDATE_NOT_CALLED Reserved4;              ///< slot 4
  ZR_UPDATE_READ_FILE ReadUpdateFile;          ///< slot 5
  ZR_UPDATE_VERIFY_IMAGE VerifyImage;          ///< slot 6
  ZR_UPDATE_NOT_CALLED Reserved7;              ///< slot 7
  ZR_UPDATE_REPORT_STATUS ReportUpdateStatus;  ///< slot 8
  ZR_UPDATE_GET_VERSION_INFO GetVersionInfo;   ///< slot 9
} ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL;

extern EFI_GUID gZrFirmwareUpdateManagerProtocolGuid;

#endif
