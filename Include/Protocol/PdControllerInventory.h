/** @file
  The platform's list of USB Type-C PD controllers. No This pointer.
**/

#ifndef ZR_PROTOCOL_PD_CONTROLLER_INVENTORY_H_
#define ZR_PROTOCOL_PD_CONTROLLER_INVENTORY_H_

#include <Uefi.h>

#define ZR_PD_CONTROLLER_INVENTORY_PROTOCOL_GUID                                                                       \
  {                                                                                                                    \
    0x711523DA, 0x4802, 0x488B,                                                                                        \
    {                                                                                                                  \
      0x9C, 0x84, 0x6D, 0x03, 0xEF, 0xA0, 0x6A, 0xC2                                                                   \
    }                                                                                                                  \
  }

#define ZR_PD_MAX_CONTROLLERS 6

#pragma pack(push, 1)
typedef struct {
  UINT8 Option;  ///< 1: option board, else onboard
  UINT8 Place1;
  UINT8 Number1;
  UINT8 Place2;
  UINT8 Number2;
} ZR_PD_LOCATION;

typedef struct {
  EFI_GUID DeviceGuid;
  CHAR8 Name[64];
  UINT32 Version;
  ZR_PD_LOCATION Location;  ///< 84
  UINT8 Reserved0[59];
  UINT8 ModuleType;  ///< 148, low 4 bits
  UINT8 Reserved1;
  UINT8 I2cAddress;  ///< 150, 8-bit form
  UINT8 Reserved2[17];
  UINT8 Kind;  ///< 168: 0 onboard, 1 not listed by name, else module
  UINT8 Reserved3;
  UINT16 SiliconId;   ///< 170
  UINT8 EcHandshake;  ///< 172
  UINT8 SingleImage;  ///< 173
  UINT8 ImageState;   ///< 174
} ZR_PD_CONTROLLER_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_PD_CONTROLLER_RECORD) == 175, "PD controller record");
STATIC_ASSERT(OFFSET_OF(ZR_PD_CONTROLLER_RECORD, Location) == 84, "location at 84");
STATIC_ASSERT(OFFSET_OF(ZR_PD_CONTROLLER_RECORD, ModuleType) == 148, "module type at 148");
STATIC_ASSERT(OFFSET_OF(ZR_PD_CONTROLLER_RECORD, I2cAddress) == 150, "address at 150");
STATIC_ASSERT(OFFSET_OF(ZR_PD_CONTROLLER_RECORD, Kind) == 168, "kind at 168");
STATIC_ASSERT(OFFSET_OF(ZR_PD_CONTROLLER_RECORD, SiliconId) == 170, "silicon id at 170");
STATIC_ASSERT(OFFSET_OF(ZR_PD_CONTROLLER_RECORD, ImageState) == 174, "image state at 174");

/// Records stay the protocol's.
typedef EFI_STATUS(EFIAPI *ZR_PD_GET_CONTROLLERS)(UINTN *Count, ZR_PD_CONTROLLER_RECORD **Records);

typedef struct {
  ZR_PD_GET_CONTROLLERS GetControllers;
} ZR_PD_CONTROLLER_INVENTORY_PROTOCOL;

extern EFI_GUID gZrPdControllerInventoryProtocolGuid;

#endif
