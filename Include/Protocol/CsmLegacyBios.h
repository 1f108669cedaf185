/** @file
  The part of the compatibility support module's Legacy BIOS interface that
  the legacy boot handler calls, and the BBS table entry it edits.

  The interface table keeps the CSM's slot order; slots not called here are
  opaque.
**/

#ifndef ZR_PROTOCOL_CSM_LEGACY_BIOS_H_
#define ZR_PROTOCOL_CSM_LEGACY_BIOS_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>

#define ZR_LEGACY_BIOS_PROTOCOL_GUID                                                                                   \
  {                                                                                                                    \
    0xDB9A1E3D, 0x45CB, 0x4ABB,                                                                                        \
    {                                                                                                                  \
      0x85, 0x3B, 0xE5, 0x38, 0x7F, 0xDB, 0x2E, 0x2D                                                                   \
    }                                                                                                                  \
  }

/// BBS boot priorities.
#define ZR_BBS_DO_NOT_BOOT_FROM    0xFFFC
#define ZR_BBS_LOWEST_PRIORITY     0xFFFD
#define ZR_BBS_UNPRIORITIZED_ENTRY 0xFFFE
#define ZR_BBS_IGNORE_ENTRY        0xFFFF

/// BBS device types.
#define ZR_BBS_TYPE_CDROM   3
#define ZR_BBS_TYPE_NETWORK 6

/// IBV1 bit that marks a SATA port number in the rest of the field.
#define ZR_BBS_IBV1_SATA_PORT BIT4

#pragma pack(push, 1)

/// One 69-byte BBS table entry; only the named fields are used.
typedef struct {
  UINT16 BootPriority;
  UINT32 Bus;
  UINT32 Device;
  UINT32 Function;
  UINT8 Class;
  UINT8 SubClass;
  UINT16 MfgStringOffset;
  UINT16 MfgStringSegment;
  UINT16 DeviceType;
  UINT16 StatusFlags;
  UINT16 BootHandlerOffset;
  UINT16 BootHandlerSegment;
  UINT16 DescStringOffset;
  UINT16 DescStringSegment;
  UINT32 InitPerReserved;
  UINT32 AdditionalIrq13Handler;
  UINT32 AdditionalIrq18Handler;
  UINT32 AdditionalIrq19Handler;
  UINT32 AdditionalIrq40Handler;
  UINT8 AssignedDriveNumber;
  UINT32 AdditionalIrq41Handler;
  UINT32 AdditionalIrq46Handler;
  UINT32 IBV1;
  UINT32 IBV2;
} ZR_BBS_TABLE_ENTRY;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_BBS_TABLE_ENTRY) == 69, "BBS entry is 69 bytes");
STATIC_ASSERT(OFFSET_OF(ZR_BBS_TABLE_ENTRY, Device) == 6, "Device at 6");
STATIC_ASSERT(OFFSET_OF(ZR_BBS_TABLE_ENTRY, Function) == 10, "Function at 10");
STATIC_ASSERT(OFFSET_OF(ZR_BBS_TABLE_ENTRY, DeviceType) == 20, "DeviceType at 20");
STATIC_ASSERT(OFFSET_OF(ZR_BBS_TABLE_ENTRY, IBV1) == 61, "IBV1 at 61");

typedef struct ZR_LEGACY_BIOS_PROTOCOL ZR_LEGACY_BIOS_PROTOCOL;

#pragma pack(push, 1)

/// The 16-bit register set of Int86 (the CSM's word and byte views).
typedef struct {
  UINT16 AX;
  UINT16 ReservedAX;
  UINT16 BX;
  UINT16 ReservedBX;
  UINT16 CX;
  UINT16 ReservedCX;
  UINT16 DX;
  UINT16 ReservedDX;
  UINT16 SI;
  UINT16 ReservedSI;
  UINT16 DI;
  UINT16 ReservedDI;
  UINT16 Flags;
  UINT16 ReservedFlags;
  UINT16 ES;
  UINT16 CS;
  UINT16 SS;
  UINT16 DS;
  UINT16 BP;
  UINT16 ReservedBP;
} ZR_LEGACY_WORD_REGISTERS;

typedef struct {
  UINT8 AL, AH;
  UINT16 ReservedAX;
  UINT8 BL, BH;
  UINT16 ReservedBX;
  UINT8 CL, CH;
  UINT16 ReservedCX;
  UINT8 DL, DH;
  UINT16 ReservedDX;
} ZR_LEGACY_BYTE_REGISTERS;

typedef union {
  UINT32 Raw[10];
  ZR_LEGACY_WORD_REGISTERS X;
  ZR_LEGACY_BYTE_REGISTERS H;
} ZR_LEGACY_REGISTER_SET;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_LEGACY_REGISTER_SET) == 40, "Int86 register set");

/// Runs the real-mode interrupt; TRUE when the carry flag came back set.
typedef BOOLEAN(EFIAPI *ZR_LEGACY_BIOS_INT86)(ZR_LEGACY_BIOS_PROTOCOL *This, UINT8 BiosInt,
                                              ZR_LEGACY_REGISTER_SET *Regs);

/// Boots the BBS device path; returns only when the legacy boot failed.
typedef EFI_STATUS(EFIAPI *ZR_LEGACY_BIOS_BOOT)(ZR_LEGACY_BIOS_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *BbsDevicePath,
                                                UINT32 LoadOptionsSize, VOID *LoadOptions);

/// The CSM's hard-disk information and the BBS table, both owned by the CSM.
typedef EFI_STATUS(EFIAPI *ZR_LEGACY_BIOS_GET_BBS_INFO)(ZR_LEGACY_BIOS_PROTOCOL *This, UINT16 *HddCount, VOID **HddInfo,
                                                        UINT16 *BbsCount, ZR_BBS_TABLE_ENTRY **BbsTable);

struct ZR_LEGACY_BIOS_PROTOCOL {
  ZR_LEGACY_BIOS_INT86 Int86;
  VOID *FarCall86;
  VOID *CheckPciRom;
  VOID *InstallPciRom;
  ZR_LEGACY_BIOS_BOOT LegacyBoot;
  VOID *UpdateKeyboardLedStatus;
  ZR_LEGACY_BIOS_GET_BBS_INFO GetBbsInfo;
  VOID *ShadowAllLegacyOproms;
  VOID *PrepareToBootEfi;
  VOID *GetLegacyRegion;
  VOID *CopyLegacyRegion;
  VOID *BootUnconventionalDevice;
};

extern EFI_GUID gZrLegacyBiosProtocolGuid;

#endif
