/** @file
  The graphics driver's pure rules: option-ROM and capability walks, the
  video-BIOS version text, EDID repairs, the brightness curve, the inventory
  choices and the video-BIOS output choices. No firmware services here.
**/

#ifndef DISPLAY_BRINGUP_DISPLAY_RULES_H_
#define DISPLAY_BRINGUP_DISPLAY_RULES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Protocol/DevicePath.h>
#include <Guid/GraphicsInfoBuffer.h>
#include <Guid/VgaInventory.h>
#include <Protocol/BoardSubsystemId.h>
}

namespace Display {

//
// Option ROM and PCI configuration space.
//

inline constexpr UINT8 kCodeTypeLegacy = 0;
inline constexpr UINT8 kCodeTypeEfi = 3;

struct OptionRomImages {
  BOOLEAN HasLegacy;
  UINT64 LegacySize;
  BOOLEAN HasEfi;
  UINT64 EfiSize;
};

/// Walks the images of an option ROM; stops at the last image, at an image
/// of length 0 and at any header that does not lie inside the ROM.
OptionRomImages WalkOptionRom(Zr::ByteView Rom);

inline constexpr UINT8 kPciExpressCapabilityId = 0x10;

/// Offset of capability Id in a configuration space view, 0 when absent.
/// The list walk ends on a cyclic list.
UINT8 FindPciCapability(Zr::ByteView Config, UINT8 Id);

/// Calls Visit(type, subtype, offset, node) for every whole node before the
/// end node; a node that runs past the path or is shorter than its header
/// ends the walk.
template <typename Visitor>
VOID ForEachDevicePathNode(Zr::ByteView Path, Visitor Visit)
{
  constexpr UINTN kNodeHeader = sizeof(EFI_DEVICE_PATH_PROTOCOL);
  UINTN Offset = 0;
  for (;;) {
    UINT16 Length = 0;
    if (!Path.Holds(Offset, kNodeHeader) || !Zr::ReadLe(Path, Offset + 2, &Length) || (Length < kNodeHeader) ||
        !Path.Holds(Offset, Length) || (Path[Offset] == END_DEVICE_PATH_TYPE)) {
      return;
    }
    Visit(Path[Offset], Path[Offset + 1], Offset, Path.Sub(Offset, Length));
    Offset += Length;
  }
}

/// Offset of the value in an ACPI _ADR node.
inline constexpr UINTN kAdrNodeValueOffset = 4;

/// TRUE when the device path holds a node of that type and subtype.
BOOLEAN HasDevicePathNode(Zr::ByteView DevicePath, UINT8 Type, UINT8 SubType);

/// Number of PCI nodes in a device path and its first one (0xFF when none).
struct PciNodeSummary {
  UINTN Count;
  UINT8 FirstDevice;
  UINT8 FirstFunction;
};
PciNodeSummary SummarizePciNodes(Zr::ByteView DevicePath);

/// The last ACPI _ADR value of a device path; FALSE when it has none.
BOOLEAN LastAdrOf(Zr::ByteView DevicePath, UINT32 *Adr);

/// _ADR output kinds in bits 11:8.
inline constexpr UINT32 kAdrKindMask = 0xF00;
inline constexpr UINT32 kAdrKindExternal = 0x300;
inline constexpr UINT32 kAdrKindInternalPanel = 0x400;

inline BOOLEAN AdrKindIs(UINT32 Adr, UINT32 Kind)
{
  return (Adr & kAdrKindMask) == Kind;
}

//
// Video-BIOS version text.
//

inline constexpr UINTN kVersionTextChars = 120;  ///< 119 characters and the NUL
inline constexpr UINTN kVersionSearchLimit = 4096;

/// Writes the legacy version text of the primary's option ROM into Text
/// (Capacity characters, NUL included); texts are cut to fit.
VOID BuildLegacyVersionText(UINT16 VendorId, Zr::ByteView Rom, CHAR16 *Text, UINTN Capacity);

/// Appends Source to Text (Capacity characters, NUL included), cut to fit.
VOID AppendCut(CHAR16 *Text, UINTN Capacity, CONST CHAR16 *Source);

//
// EDID.
//

inline constexpr UINTN kEdidBlockSize = 128;
inline constexpr UINTN kEdidMaxSize = 256;
inline constexpr UINTN kEdidExtensionCount = 126;
inline constexpr UINTN kEdidDescriptorOffsets[] = {54, 72, 90};
inline constexpr UINTN kEdidDescriptorSize = 18;

inline constexpr UINT32 PanelIdOf(UINT16 Manufacturer, UINT16 Product)
{
  return Manufacturer | (static_cast<UINT32>(Product) << 16);
}

/// Little-endian manufacturer ids at EDID offset 8.
inline constexpr UINT16 kManufacturerSdc = 0x834C;
inline constexpr UINT16 kManufacturerLgd = 0xE430;
inline constexpr UINT16 kManufacturerAuo = 0xAF06;
inline constexpr UINT16 kManufacturerBoe = 0xE509;

inline constexpr UINT32 kPanelSdc4145 = PanelIdOf(kManufacturerSdc, 0x4145);
inline constexpr UINT32 kPanelLgd0661 = PanelIdOf(kManufacturerLgd, 0x0661);
inline constexpr UINT32 kPanelLgd0604 = PanelIdOf(kManufacturerLgd, 0x0604);
inline constexpr UINT32 kPanelAuoCd8c = PanelIdOf(kManufacturerAuo, 0xCD8C);
inline constexpr UINT32 kPanelBoe08db = PanelIdOf(kManufacturerBoe, 0x08DB);

/// The UINT32 at EDID offset 8 (manufacturer and product); 0 when short.
UINT32 EdidPanelId(Zr::ByteView Edid);

/// Bytes of a reported EDID that fit the buffer's EDID area.
inline UINT32 EdidCopySize(UINTN SizeOfEdid)
{
  return static_cast<UINT32>((SizeOfEdid > kEdidMaxSize) ? kEdidMaxSize : SizeOfEdid);
}

/// Redoes the base block's checksum and, with extensions, the first extension's.
VOID FixEdidChecksums(UINT8 (&Edid)[kEdidMaxSize]);

/// Zeroes detailed timings of 39 to 41 Hz; TRUE when one was zeroed (the
/// checksums are then redone).
BOOLEAN DropLowRefreshTimings(UINT8 (&Edid)[kEdidMaxSize]);

/// 1: a timing of at least 3840 x 2160; 0: timings, none that large; 0xFF: none.
UINT8 Panel4kFlag(Zr::ByteView Edid);

/// The discrete GPU on the processor's PCI Express port, if any.
enum class DiscreteGpu { None, Nvidia, Amd };

struct PanelGpuFacts {
  BOOLEAN IntelOnBus0;
  DiscreteGpu Discrete;
};

struct EdidFixupResult {
  BOOLEAN ExtensionCountChanged;  ///< checksums must be redone
  BOOLEAN Repaired;               ///< Override holds the repaired EDID
};

/// The panel quirks: the repair of the LGD EDID read one byte short and the
/// extension count of panels behind a discrete GPU. Override receives the
/// repaired EDID when one was made (EdidSize is then 256).
EdidFixupResult ApplyPanelEdidFixups(UINT8 (&Edid)[kEdidMaxSize], UINT32 *EdidSize, const PanelGpuFacts &Facts,
                                     UINT8 (&Override)[kEdidMaxSize]);

/// The extension block that the repair appends.
extern const UINT8 kRepairExtension[kEdidBlockSize];

//
// Panel brightness.
//

/// The 11-point coarse curve of one descriptor.
struct CoarseCurve {
  UINT32 Luminance[ZR_PANEL_COARSE_POINTS];  ///< 1/100 cd/m2
  UINT8 Duty[ZR_PANEL_COARSE_POINTS];
  UINT16 LineL2;  ///< 2 cd/m2 units, doubled
  UINT8 LineA;
  UINT8 LineB;
};

inline constexpr UINTN kDescriptor3Offset = 90;
inline constexpr UINTN kDescriptor4Offset = 108;

/// The Newton iteration for R^5 = X (R in 1/1000); Rounds receives the
/// number of rounds run. It stops when a divisor would be 0.
UINT64 FifthRootRatio(UINT64 X, UINTN *Rounds);

/// The anchors of the descriptor at Offset and the inner points between them.
VOID ComputeCurve(Zr::ByteView Edid, UINTN Offset, CoarseCurve &Curve);

/// Builds the panel record of an EDID (Edid may get its tag-2 bytes cleared
/// and its checksums redone); Curve is the descriptor-4 curve kept between calls.
VOID BuildPanelRecord(UINT8 (&Edid)[kEdidMaxSize], CoarseCurve &Curve, ZR_PANEL_RECORD &Record);

inline constexpr UINTN kBacklightMapEntries = 20;

struct BacklightMap {
  UINT16 Bclm[kBacklightMapEntries];
  UINT32 Bclp;
  UINT32 Cblv;
};

/// The OpRegion brightness fields from the panel record.
BacklightMap BuildBacklightMap(const ZR_PANEL_RECORD &Record, UINT8 BrightnessLevelIndex);

//
// Inventory.
//

using VgaTable = ZR_VGA_INVENTORY_TABLE;
using VgaRecord = ZR_VGA_CONTROLLER_RECORD;

inline constexpr UINT64 kEcamBase = 0xF0000000;

inline constexpr UINT64 ConfigBaseOf(UINT8 Bus, UINT8 Device, UINT8 Function)
{
  return kEcamBase + (static_cast<UINT64>(Bus) << 20) + (static_cast<UINT64>(Device) << 15) +
         (static_cast<UINT64>(Function) << 12);
}

EFI_STATUS FindPrimaryController(const VgaTable *Table, UINTN *Index);
EFI_STATUS FindControllerBySlotKind(const VgaTable *Table, UINT8 Kind, UINTN *Index);
EFI_STATUS FindControllerByVendor(const VgaTable *Table, UINT8 Kind, UINT16 VendorId, UINTN *Index);

/// The record at Index when the lookup succeeds, else NULL.
const VgaRecord *RecordBySlotKind(const VgaTable *Table, UINT8 Kind);
const VgaRecord *RecordByVendor(const VgaTable *Table, UINT8 Kind, UINT16 VendorId);

/// Register offset and video mode by vendor.
UINT8 SubsystemIdOffsetOf(UINT16 VendorId);
UINT16 ModeNumberOf(UINT16 VendorId);

/// Marks a primary when none is: the first at slot kind 0, else 1 to 5.
VOID ChoosePrimary(VgaTable &Table);

/// The discrete GPU on the processor's port: slot kind 1, root port 1.0, no PCH port.
BOOLEAN IsProcessorPortDgpu(const VgaRecord &Record);

struct SubsystemIdSet {
  UINT32 A;
  UINT32 B;
  UINT32 C;
  BOOLEAN Distinct;
};

/// IdB's board override: TRUE when 0x8772 goes into IdB.
BOOLEAN NeedsIdBOverride(const VgaTable &Table, UINT8 GfxInitPanelFlag, UINT32 PlatformId);

SubsystemIdSet FormSubsystemIds(const ZR_BOARD_SUBSYSTEM_ID_PROTOCOL *Ids);

/// Fills SubsystemIds of the records by the host's rules.
VOID AssignSubsystemIdValues(VgaTable &Table, const SubsystemIdSet &Ids);

/// One register write of the subsystem-id programming, kept for S3 resume.
struct RegisterWrite {
  UINT64 Address;
  UINT8 Width;   ///< 1: a bus number written back as read; 4: the ids
  UINT32 Value;  ///< the ids (Width 4)
};

inline constexpr UINTN kMaxRegisterWrites = UINTN{3} * ZR_VGA_MAX_CONTROLLERS;

/// The writes for every present controller that is not Intel's, in table
/// order: the root port's secondary and subordinate bus numbers, then the
/// ids. A controller without a known root port or without a subsystem-id
/// register gets none of the writes that need it.
UINTN PlanSubsystemIdWrites(const VgaTable &Table, RegisterWrite (&Writes)[kMaxRegisterWrites]);

//
// Video-BIOS output choices.
//

inline constexpr UINTN kIntelOutputs = 6;
inline constexpr UINT8 kIntelOutputMasks[kIntelOutputs] = {0x08, 0x01, 0x02, 0x04, 0x20, 0x40};

/// The attached bits of the get-outputs answer (CH), bit 0 dropped for a closed lid.
UINT8 IntelAttachedBits(UINT8 Ch, BOOLEAN LidClosed);

/// The mask of the first attached bit in the choice order; 0 when none.
UINT8 IntelChosenMask(UINT8 Attached);

/// _ADR of Intel output child i (1 to 5).
inline constexpr UINT32 IntelChildAdr(UINTN Index)
{
  return 0x80013300 | static_cast<UINT32>(Index << 4) | static_cast<UINT32>(Index - 1);
}

inline constexpr UINTN kAmdPrioritySlots = 11;

struct AmdPriority {
  UINT16 Slot[kAmdPrioritySlots];
};

AmdPriority BuildAmdPriority(UINT16 Connected);

/// The output to set and the priority sum; FALSE when nothing is to be set.
BOOLEAN SelectAmdOutput(const AmdPriority &Priority, BOOLEAN LidClosed, UINT16 Active, UINT32 LastSum, UINT16 *Chosen,
                        UINT32 *Sum);

inline constexpr UINTN kNvidiaDisplays = 9;
inline constexpr UINT8 kNvidiaNoDisplay = 0xFF;

struct NvidiaTable {
  UINT8 Index[kNvidiaDisplays];
  UINT8 Kind6Count;
  UINT8 Kind2Count;
};

/// Empty table: every display 0xFF.
NvidiaTable EmptyNvidiaTable();

/// Adds a display of kind 6 (slots 3 to 5) or kind 2 (6 to 8); FALSE when its slots are full.
BOOLEAN AddNvidiaDisplay(NvidiaTable &Table, UINT8 Kind, UINT8 DisplayIndex);

/// The display index to add: the panel with the lid open, else the first
/// attached display of the choice order; kNvidiaNoDisplay when none.
UINT8 ChooseNvidiaDisplay(const NvidiaTable &Table, BOOLEAN LidClosed, UINT16 AttachedBits);

//
// Intel platform GOP policy.
//

/// TRUE when the VBT asks for the GOP's own lid switching; FALSE for a short VBT.
BOOLEAN VbtLidSwitchMode(Zr::ByteView Vbt);

/// Copies a version text into a field of Capacity characters, cut and NUL-ended.
VOID CopyVersionText(CHAR16 *Field, UINTN Capacity, CONST CHAR16 *Version);

}  // namespace Display

#endif
