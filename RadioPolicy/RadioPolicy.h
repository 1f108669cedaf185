/** @file
  RadioPolicy: which built-in radios exist and whether each may be on.

  The tables, the radio state rule, the CMOS checksum, the radio device table
  of the platform data area and the changes to the identity record are pure
  functions over byte views; the driver entry, the probes and the variable
  and port calls sit around them.
**/

#ifndef RADIO_POLICY_H_
#define RADIO_POLICY_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Protocol/PlatformDataArea.h>
}

namespace Radio {

// The switches of WirelessDevs that the radio policy reads.
static_assert(OFFSET_OF(ZR_WIRELESS_DEVS, Gps) == 4, "WirelessDevs GPS");
static_assert(OFFSET_OF(ZR_WIRELESS_DEVS, LanWlanSwitching) == 6, "WirelessDevs LAN/WLAN switching");
static_assert(OFFSET_OF(ZR_WIRELESS_DEVS, WakeOnWlan) == 9, "WirelessDevs wake on WLAN");
static_assert(OFFSET_OF(ZR_WIRELESS_DEVS, TileDeactivate) == 11, "WirelessDevs tile deactivate");

//
// Known WLAN modules.
//
#pragma pack(push, 1)
struct WirelessModuleRow {
  UINT32 VidDid;       ///< vendor in the low half
  UINT32 SubsystemId;  ///< subsystem vendor in the low half
  UINT32 Unread[3];
  UINT32 BluetoothOnModule;
  UINT32 LedByDriver;
};
#pragma pack(pop)
static_assert(sizeof(WirelessModuleRow) == 28, "wireless module row");

Zr::Span<CONST WirelessModuleRow> WirelessModules();
/// The first row whose two keys both match, or nullptr.
CONST WirelessModuleRow *FindWirelessModule(UINT32 VidDid, UINT32 SubsystemId);

//
// Modules of the WWAN slot.
//
enum WwanAction : UINT8 {
  kWwanGpsCombo = 3,
  kWwanOnly = 4,
  kGpsOnly = 5,
  kRfidTag = 6,
  kNoModule = 7,
  kFactoryDisabled = 8,
  kTileModule = 9,
};

enum WwanBus : UINT8 { kWwanBusUsb = 1, kWwanBusPcie = 2 };

/// GPS has its own enable only with this variant.
constexpr UINT32 kGpsOwnEnableVariant = 2;

#pragma pack(push, 1)
struct WwanModuleEntry {
  UINT32 UsbId;  ///< idVendor in the low half
  UINT32 PciVidDid;
  UINT32 PciSubsystemId;
  UINT32 Unread[3];
  UINT32 Action;
  UINT32 Variant;
};
#pragma pack(pop)
static_assert(sizeof(WwanModuleEntry) == 32, "WWAN module entry");

struct WwanMatch {
  BOOLEAN Supported;
  UINT32 Action;
  UINT32 Variant;
};

/// The slot module's action on this platform; an unlisted platform or module
/// is unsupported and handled as a combo module with variant 0.
WwanMatch MatchWwanModule(UINT32 PlatformId, UINT8 Bus, UINT32 UsbId, UINT32 PciVidDid, UINT32 PciSubsystemId);

/// Builds whose firmware runs the WWAN power sequence for unlisted modules.
BOOLEAN IsUnsupportedWwanBuild(UINT16 BuildNumber);

//
// Board straps of the WWAN slot, pads (3, 16), (6, 1) and (6, 2).
//
enum class SlotStrap : UINT8 { None, Rfid, Tile };
SlotStrap DecodeSlotStraps(UINT32 Pad3_16, UINT32 Pad6_1, UINT32 Pad6_2);

//
// Factory flags under FactoryConfigGuid; an empty view is an unreadable variable.
//
/// Bluetooth is disabled by the factory setting.
BOOLEAN BluetoothFactoryDisabled(Zr::ByteView FactoryConfigFlags, Zr::ByteView UsbPortsFactoryConfigFlags,
                                 Zr::ByteView WirelessDevFactoryConfigFlags, BOOLEAN BluetoothOnWlanModule);
/// The flag byte 0 of a factory variable is set.
BOOLEAN FactoryFlagSet(Zr::ByteView Flags);

//
// The radio state bytes in CMOS bank 0.
//
enum CmosRadioIndex : UINT8 {
  kCmosWlan = 0x53,
  kCmosBluetooth = 0x54,
  kCmosWiGig = 0x55,
  kCmosWwan = 0x56,
  kCmosGps = 0x49,
};

constexpr UINT8 kStateOn = 0x01;
constexpr UINT8 kStateUserEnable = 0x04;
constexpr UINT8 kStateModuleFlag = 0x10;
constexpr UINT8 kStateRuleMask = 0x1E;
constexpr UINT8 kStateRuleOn = 0x0E;

/// The state rule: a fresh byte (0) starts as 0x0A; bit 2 follows the user's
/// setting, bit 4 the module flag where the radio has one; bit 0 is on.
UINT8 ComputeRadioState(UINT8 Byte, BOOLEAN UserOn);
UINT8 ComputeFlaggedRadioState(UINT8 Byte, BOOLEAN UserOn, UINT8 Flag);
inline BOOLEAN RadioOn(UINT8 Byte)
{
  return (Byte & kStateOn) != 0;
}

/// The WWAN/GPS power flags that the Apply steps set and clear.
struct WwanFlags {
  BOOLEAN WwanOff;
  BOOLEAN PowerSequenceNeeded;
};

/// WWAN byte 0x56 from the WWAN setting and the module flag.
UINT8 ComputeWwanState(UINT8 Byte, BOOLEAN WwanSetting, UINT8 Flag, WwanFlags *Flags);
/// GPS byte 0x49 from the settings, the module action and its variant.
UINT8 ComputeGpsState(UINT8 Byte, CONST ZR_WIRELESS_DEVS &Devs, UINT8 Flag, UINT32 ModuleAction, UINT32 Variant,
                      WwanFlags *Flags);

/// The range a write of Index refreshes: sum of [First, Last) stored at Last
/// (high byte) and Last + 1 (low byte). FALSE for an index outside both.
BOOLEAN Bank0ChecksumRange(UINT8 Index, UINT8 *First, UINT8 *Last);
/// The 16-bit sum of Bytes.
UINT16 Bank0Checksum(Zr::ByteView Bytes);

//
// The radio device table inside the platform data area.
//
enum RadioKind : UINT8 {
  kKindWlan = 1,
  kKindBluetooth = 2,
  kKindWwan = 3,
  kKindWlanPartner = 4,
  kKindGps = 5,
  kKindWiGig = 6,
};

using RadioDeviceEntry = ZR_RADIO_DEVICE_ENTRY;

/// Offsets in the platform data area.
namespace Area {
constexpr UINTN kDriverStart16 = OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioPolicyStarted);
constexpr UINTN kWwanHandled32 = OFFSET_OF(ZR_PLATFORM_DATA_AREA, WwanSlotHandled);
constexpr UINTN kDriverStart8 = OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioPolicyLevel);
constexpr UINTN kCount = OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioDeviceCount);
constexpr UINTN kEntries = OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioDevices);
constexpr UINTN kEntryCount = ZR_RADIO_DEVICE_ENTRIES;
constexpr UINTN kSwitching = OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioFlags);
constexpr UINTN kIndexBytes = OFFSET_OF(ZR_PLATFORM_DATA_AREA, RadioKindIndex);  ///< of kind 1; kind k at 120 + k
constexpr UINTN kWakeOnWlan = OFFSET_OF(ZR_PLATFORM_DATA_AREA, WakeOnWlan);
constexpr UINTN kWakeOnWiGig = OFFSET_OF(ZR_PLATFORM_DATA_AREA, WakeOnWiGig);
constexpr UINTN kMinimumSize = sizeof(ZR_PLATFORM_DATA_AREA);
}  // namespace Area

constexpr UINT8 kIndexValid = 0x40;
constexpr UINT8 kIndexAllocated = 0x80;
constexpr UINT8 kIndexLinked = 0x40;  ///< with kIndexAllocated; 0x40 alone is a valid entry 0
constexpr UINT8 kIndexNumberMask = 0x3F;
constexpr UINT8 kLinkOnlyToLinked = 0x80;

/// The table over the area's bytes; every access stays inside the view and
/// an index byte that names no entry of the six counts as absent.
class RadioDeviceTable {
public:
  explicit RadioDeviceTable(Zr::MutableByteView Area, UINT8 *NextSequence)
    : mArea(Area.Size() >= Area::kMinimumSize ? Area : Zr::MutableByteView()), mNextSequence(NextSequence)
  {}

  BOOLEAN Usable() const { return !mArea.Empty(); }
  /// EFI_SUCCESS with the entry; EFI_INVALID_PARAMETER for another kind, a
  /// kind without entry or an index byte beyond the six entries.
  EFI_STATUS Find(UINT8 Kind, RadioDeviceEntry **Entry, UINT8 **IndexByte = nullptr) const;
  EFI_STATUS Add(UINT8 Kind, UINT8 TypeCode, UINT8 SubCode, CONST UINT16 (&Ids)[4], UINT8 LinkKind,
                 RadioDeviceEntry **Entry);
  /// VidDid and SubsystemId of the WLAN entry.
  EFI_STATUS WlanIds(UINT32 *VidDid, UINT32 *SubsystemId) const;

private:
  Zr::MutableByteView mArea;
  UINT8 *mNextSequence;
};

/// Ids of a 32-bit pair split into the four 16-bit halves of an entry.
inline void SplitIds(UINT32 First, UINT32 Second, UINT16 (&Ids)[4])
{
  Ids[0] = static_cast<UINT16>(First);
  Ids[1] = static_cast<UINT16>(First >> 16);
  Ids[2] = static_cast<UINT16>(Second);
  Ids[3] = static_cast<UINT16>(Second >> 16);
}

//
// The identity record WirelessDev_ID.
//
enum BluetoothRecordType : UINT8 { kBluetoothFound = 0, kBluetoothNone = 7, kBluetoothFactoryDisabled = 8 };
constexpr UINT8 kBluetoothSeparate = 1;
constexpr UINT8 kBluetoothOnWlan = 2;
constexpr UINT8 kEcSlotRegister = 0xD7;  ///< EC RAM byte of the WWAN slot module
constexpr UINT8 kEcTileBits = 0x08;
constexpr UINT8 kEcTileTrack = 0x10;

/// Records the Bluetooth module; TRUE when the Bluetooth port must be switched on.
BOOLEAN RecordBluetooth(ZR_WIRELESS_DEV_ID *Record, UINT8 Type, UINT32 UsbId, UINT32 WlanVidDid,
                        UINT32 WlanSubsystemId);
/// Records the slot module and updates EC RAM 0xD7 (bit 3 = tile module).
VOID RecordWwan(ZR_WIRELESS_DEV_ID *Record, UINT8 Action, UINT8 Bus, UINT32 Id1, UINT32 Id2, UINT32 Id3, UINT8 *EcD7);
/// The record shows a GPS-only module.
BOOLEAN IsStoredGpsOnly(CONST ZR_WIRELESS_DEV_ID &Record);

//
// PCH root ports.
//
constexpr UINTN kWwanRootPortIndex = 6;
constexpr UINTN kWlanRootPortIndex = 7;

struct RootPortRow {
  UINT8 Device;
  UINT8 PortId;
  UINT8 FirstIndex;
};
/// The row of a 0-based root port index; FALSE past the series' last port.
BOOLEAN FindRootPortRow(UINTN Index, BOOLEAN PchLp, RootPortRow *Row);
/// The function number from the row's private configuration register 0.
UINT8 RootPortFunction(UINTN Index, CONST RootPortRow &Row, UINT32 PortConfig);

}  // namespace Radio

#endif
