/** @file
  The "CFWI" request to the SMM handler that flashes PD controllers.
**/

#ifndef ZR_GUID_PD_FLASH_REQUEST_H_
#define ZR_GUID_PD_FLASH_REQUEST_H_

#include <Uefi.h>
#include <Protocol/PdControllerInventory.h>

#define ZR_PD_FLASH_SMM_GUID                                                                                           \
  {                                                                                                                    \
    0x2F5C0A83, 0xC2FA, 0x40ED,                                                                                        \
    {                                                                                                                  \
      0x0A, 0xC0, 0x78, 0x87, 0x60, 0xD9, 0x4F, 0xA7                                                                   \
    }                                                                                                                  \
  }

#define ZR_PD_FLASH_SIGNATURE     0x49574643  ///< "CFWI"
#define ZR_PD_FLASH_START         0
#define ZR_PD_FLASH_READ_PROGRESS 1
#define ZR_PD_FLASH_READ_VERSION  2

#pragma pack(push, 1)
typedef struct {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;                ///< 220
  UINT32 Signature;                    ///< 24
  UINT64 ImageAddress;                 ///< 28, command 0
  UINT64 ImageSize;                    ///< 36, command 0
  UINT8 Command;                       ///< 44
  UINT8 Reserved;                      ///< 45, not written
  UINT8 Progress;                      ///< 46, out (command 1)
  ZR_PD_CONTROLLER_RECORD Controller;  ///< 47
  EFI_STATUS Status;                   ///< 222, in EFI_DEVICE_ERROR
  UINT8 ControllerIndex;               ///< 230, command 1
  UINT8 ImageVersionByte;              ///< 231, command 2
  UINT16 Version[4];                   ///< 232, out (command 2)
  UINT32 DetailCode;                   ///< 240, out
} ZR_PD_FLASH_REQUEST;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_PD_FLASH_REQUEST) == 244, "PD flash request");
STATIC_ASSERT(OFFSET_OF(ZR_PD_FLASH_REQUEST, Controller) == 47, "record at 47");
STATIC_ASSERT(OFFSET_OF(ZR_PD_FLASH_REQUEST, Status) == 222, "status at 222");
STATIC_ASSERT(OFFSET_OF(ZR_PD_FLASH_REQUEST, DetailCode) == 240, "detail at 240");

#define ZR_PD_FLASH_MESSAGE_LENGTH (sizeof(ZR_PD_FLASH_REQUEST) - 24)

extern EFI_GUID gZrPdFlashSmmGuid;

#endif
