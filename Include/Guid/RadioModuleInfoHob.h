/** @file
  RadioModuleInfo: radio module ids found before DXE, in a GUID HOB.
**/

#ifndef ZR_GUID_RADIO_MODULE_INFO_HOB_H_
#define ZR_GUID_RADIO_MODULE_INFO_HOB_H_

#include <Uefi.h>

#define ZR_RADIO_MODULE_INFO_HOB_GUID                                                                                  \
  {                                                                                                                    \
    0xCFF06A7A, 0x8F0D, 0x4CC6,                                                                                        \
    {                                                                                                                  \
      0xA1, 0x88, 0x47, 0x47, 0x4C, 0xDF, 0x8A, 0xC2                                                                   \
    }                                                                                                                  \
  }

#define ZR_RADIO_INFO_WLAN_IDS 0x01
#define ZR_RADIO_INFO_WIGIG    0x02
#define ZR_RADIO_INFO_WWAN_IDS 0x04

#pragma pack(push, 1)
typedef struct {
  UINT8 Flags;
  UINT8 Reserved1[3];
  UINT32 WlanVidDid;
  UINT32 WlanSubsystemId;
  UINT8 Reserved12[8];
  UINT32 WwanVidDid;
  UINT32 WwanSubsystemId;
} ZR_RADIO_MODULE_INFO;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_RADIO_MODULE_INFO) == 28, "radio module info");

extern EFI_GUID gZrRadioModuleInfoHobGuid;

#endif
