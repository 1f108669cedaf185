/** @file
  The graphics driver's inventory of display controllers. Its address goes
  to the platform's SMM handler, so the byte layout is fixed; the interface
  of VgaInventoryProtocol is the table itself.
**/

#ifndef ZR_GUID_VGA_INVENTORY_H_
#define ZR_GUID_VGA_INVENTORY_H_

#include <Uefi.h>

#define ZR_VGA_INVENTORY_PROTOCOL_GUID                                                                                 \
  {                                                                                                                    \
    0xA9CCB7D9, 0xBF43, 0x4A6D,                                                                                        \
    {                                                                                                                  \
      0x9F, 0x78, 0xA7, 0x5B, 0x52, 0x6B, 0x66, 0x53                                                                   \
    }                                                                                                                  \
  }

#define ZR_VGA_MAX_CONTROLLERS 5

/// Slot kinds: 0 on bus 0, 1 the board's discrete-GPU slot (set by the
/// platform), 0xEF behind more than three bridges, 0xFF behind a bridge.
#define ZR_SLOT_KIND_BUS0          0x00
#define ZR_SLOT_KIND_DGPU          0x01
#define ZR_SLOT_KIND_LAST_LISTED   0x05
#define ZR_SLOT_KIND_DEEP          0xEF
#define ZR_SLOT_KIND_BEHIND_BRIDGE 0xFF

#define ZR_ROOT_PORT_NONE 0xFF

#define ZR_PCI_VENDOR_INTEL  0x8086
#define ZR_PCI_VENDOR_AMD    0x1002
#define ZR_PCI_VENDOR_NVIDIA 0x10DE

#pragma pack(push, 1)

typedef struct {
  UINT8 Present;
  UINT8 Primary;
  UINT16 VendorId;
  UINT16 DeviceId;
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
  UINT32 SubsystemIds;      ///< vendor in 15:0, subsystem in 31:16
  UINT8 SubsystemIdOffset;  ///< 0: no writable register
  UINT64 Handle;
  UINT64 RomImage;
  UINT64 RomSize;
  UINT8 SlotKind;
  UINT8 AddInCard;
  UINT16 ModeNumber;
  UINT64 RootPortNumber;
  UINT8 RootPortDevice;
  UINT8 RootPortFunction;
  UINT64 RootPortConfigBase;  ///< 0 when the root port is not known
  UINT64 ConfigBase;
  UINT64 PciIo;
  UINT64 DevicePath;
  UINT64 PanelAdrNode;
  UINT8 Reserved92[8];
  UINT8 HasLegacyImage;
  UINT64 LegacyImageSize;
  UINT8 HasEfiImage;
  UINT64 EfiImageSize;
  UINT8 HasBothImages;
  UINT8 LtrSupported;
  UINT8 LtrEnabled;
  UINT8 PlatformFlag;
} ZR_VGA_CONTROLLER_RECORD;

typedef struct {
  UINT8 HostBridgeIsIntel;
  UINT8 HostBridgeNotIntel;
  ZR_VGA_CONTROLLER_RECORD Controllers[ZR_VGA_MAX_CONTROLLERS];
} ZR_VGA_INVENTORY_TABLE;

/// Body of the inventory message to SMM, behind its communicate header.
typedef struct {
  UINT64 TableAddress;
  UINT16 HandoffWord1D;  ///< UINT16 at data offset 0x1D of the VGA hand-off HOB
  UINT16 HandoffWord1F;  ///< UINT16 at data offset 0x1F
} ZR_VGA_INVENTORY_SMM_BODY;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_VGA_CONTROLLER_RECORD) == 122, "controller record");
STATIC_ASSERT(OFFSET_OF(ZR_VGA_CONTROLLER_RECORD, Handle) == 14, "handle at 14");
STATIC_ASSERT(OFFSET_OF(ZR_VGA_CONTROLLER_RECORD, SlotKind) == 38, "slot kind at 38");
STATIC_ASSERT(OFFSET_OF(ZR_VGA_CONTROLLER_RECORD, RootPortNumber) == 42, "root port at 42");
STATIC_ASSERT(OFFSET_OF(ZR_VGA_CONTROLLER_RECORD, PanelAdrNode) == 84, "panel node at 84");
STATIC_ASSERT(OFFSET_OF(ZR_VGA_CONTROLLER_RECORD, HasLegacyImage) == 100, "legacy image at 100");
STATIC_ASSERT(OFFSET_OF(ZR_VGA_CONTROLLER_RECORD, PlatformFlag) == 121, "platform flag at 121");
STATIC_ASSERT(sizeof(ZR_VGA_INVENTORY_TABLE) == 612, "inventory table");
STATIC_ASSERT(sizeof(ZR_VGA_INVENTORY_SMM_BODY) == 12, "inventory message body");

/// The boot-type HOB's data byte: 1 UEFI boot, 0 legacy boot.
#define ZR_BOOT_TYPE_HOB_OFFSET 24
#define ZR_BOOT_TYPE_LEGACY     0
#define ZR_BOOT_TYPE_UEFI       1

#define ZR_VGA_HANDOFF_HOB_WORD_1D 0x1D
#define ZR_VGA_HANDOFF_HOB_WORD_1F 0x1F

extern EFI_GUID gZrVgaInventoryProtocolGuid;

#endif
