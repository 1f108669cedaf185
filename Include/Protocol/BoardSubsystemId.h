/** @file
  The board's PCI subsystem ids for its graphics controllers (a data
  interface of the platform).
**/

#ifndef ZR_PROTOCOL_BOARD_SUBSYSTEM_ID_H_
#define ZR_PROTOCOL_BOARD_SUBSYSTEM_ID_H_

#include <Uefi.h>

#define ZR_BOARD_SUBSYSTEM_ID_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x544FA3A0, 0x47E0, 0x48F9,                                                                                        \
    {                                                                                                                  \
      0x8B, 0x70, 0xCC, 0x52, 0x73, 0x88, 0xDC, 0x17                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)
typedef struct {
  UINT16 Reserved0;
  UINT16 SubsystemVendorId;  ///< 2
  UINT8 Reserved4[16];
  UINT16 IdA;  ///< 20
  UINT16 IdB;  ///< 22
  UINT16 IdC;  ///< 24
} ZR_BOARD_SUBSYSTEM_ID_PROTOCOL;
#pragma pack(pop)

STATIC_ASSERT(OFFSET_OF(ZR_BOARD_SUBSYSTEM_ID_PROTOCOL, IdA) == 20, "IdA at 20");
STATIC_ASSERT(OFFSET_OF(ZR_BOARD_SUBSYSTEM_ID_PROTOCOL, IdC) == 24, "IdC at 24");

extern EFI_GUID gZrBoardSubsystemIdProtocolGuid;

#endif
