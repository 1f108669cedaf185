/** @file
  Battery charge for the update power check. The arrays it hands out stay
  the protocol's. No This pointer.
**/

#ifndef ZR_PROTOCOL_BATTERY_INFO_H_
#define ZR_PROTOCOL_BATTERY_INFO_H_

#include <Uefi.h>

#define ZR_BATTERY_INFO_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0xF7577F6C, 0x150A, 0x45F1,                                                                                        \
    {                                                                                                                  \
      0x93, 0x62, 0xE5, 0xDC, 0xDC, 0x89, 0xE6, 0xFB                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)
typedef struct {
  UINT8 Reserved0[55];
  UINT16 FullChargeCapacity;
  UINT8 Reserved1[37];
} ZR_BATTERY_INFO_RECORD;

typedef struct {
  UINT16 RemainingCapacity;
  UINT8 Present;
} ZR_BATTERY_STATUS_ENTRY;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_BATTERY_INFO_RECORD) == 94, "battery info record");
STATIC_ASSERT(OFFSET_OF(ZR_BATTERY_INFO_RECORD, FullChargeCapacity) == 55, "full charge at 55");
STATIC_ASSERT(sizeof(ZR_BATTERY_STATUS_ENTRY) == 3, "battery status entry");

typedef EFI_STATUS(EFIAPI *ZR_GET_BATTERY_INFO)(ZR_BATTERY_INFO_RECORD **Records, UINT8 *Count);
typedef EFI_STATUS(EFIAPI *ZR_GET_BATTERY_STATUS)(ZR_BATTERY_STATUS_ENTRY **Entries, UINT8 *Count);

typedef struct {
  ZR_GET_BATTERY_INFO GetBatteryInfo;      ///< slot 0
  ZR_GET_BATTERY_STATUS GetBatteryStatus;  ///< slot 1
} ZR_BATTERY_INFO_PROTOCOL;

extern EFI_GUID gZrBatteryInfoProtocolGuid;

#endif
