/** @file
  The platform data area: ACPI-visible bytes without functions.
**/

#ifndef ZR_PROTOCOL_PLATFORM_DATA_AREA_H_
#define ZR_PROTOCOL_PLATFORM_DATA_AREA_H_

#include <Uefi.h>

#define ZR_PLATFORM_DATA_AREA_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x4010D299, 0xDFA3, 0x42CA,                                                                                        \
    {                                                                                                                  \
      0xAE, 0x1D, 0x7A, 0x59, 0xD3, 0x4D, 0x94, 0x70                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)

/// One radio of the radio device table.
typedef struct {
  UINT8 TypeCode;  ///< WLAN 0, Bluetooth 1, WWAN 2, GPS 3
  UINT8 SubCode;   ///< WWAN: 1 USB module, 0 PCIe module
  UINT16 Id[4];    ///< vendor, device or product, subsystem vendor, subsystem id
  UINT8 Sequence;  ///< shared by a module and its linked partner
  UINT8 CmosState;
  UINT16 Flag;
  UINT8 Reserved[2];
} ZR_RADIO_DEVICE_ENTRY;

#define ZR_RADIO_DEVICE_ENTRIES 6
#define ZR_RADIO_DEVICE_KINDS   6

/// The bytes of the area that the radio policy owns; the rest belongs to
/// other platform code.
typedef struct {
  UINT8 Reserved0[8];
  UINT16 RadioPolicyStarted;  ///< 1 once the radio policy runs
  UINT32 WwanSlotHandled;     ///< bits 0 and 1: a WWAN slot module was handled
  UINT8 RadioPolicyLevel;     ///< 3 once the radio policy runs
  UINT8 RadioDeviceCount;     ///< entries in use, 0..6
  UINT8 Reserved16[8];
  ZR_RADIO_DEVICE_ENTRY RadioDevices[ZR_RADIO_DEVICE_ENTRIES];
  UINT8 RadioFlags;  ///< bit 1: LAN/WLAN switching active
  /// Index byte of device kinds 1..6: 0x40 or more names entry (value & 0x3F);
  /// bit 7 the entry was allocated, bit 6 it is linked to its partner kind.
  UINT8 RadioKindIndex[ZR_RADIO_DEVICE_KINDS];
  UINT8 Reserved127[75];
  UINT8 WakeOnWlan;   ///< 1 = armed
  UINT8 WakeOnWiGig;  ///< 1 = armed
} ZR_PLATFORM_DATA_AREA;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_RADIO_DEVICE_ENTRY) == 16, "radio device entry");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_DATA_AREA, WwanSlotHandled) == 10, "WWAN slot handled");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioDeviceCount) == 15, "radio device count");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioDevices) == 24, "radio devices");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioFlags) == 120, "radio flags");
STATIC_ASSERT(OFFSET_OF(ZR_PLATFORM_DATA_AREA, WakeOnWlan) == 202, "wake on WLAN");
STATIC_ASSERT(sizeof(ZR_PLATFORM_DATA_AREA) == 204, "platform data area, radio part");

extern EFI_GUID gZrPlatformDataAreaProtocolGuid;

#endif
