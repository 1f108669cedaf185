/** @file
  UsbPortOptions: the user's USB port settings as port enable words, the
  board's port implementation record and the per-port setup questions.

  Word arithmetic, the record and the question rows are pure functions over
  the setting bytes; the port service, variables, HII and SMM calls sit
  around them.
**/

#ifndef USB_PORT_OPTIONS_H_
#define USB_PORT_OPTIONS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
}

namespace UsbPorts {

constexpr UINT8 kGroupCount = 6;  ///< Front, Rear, Left, Right, Top, Bottom
constexpr UINT8 kPortsPerGroup = 10;
constexpr UINT8 kGroupAll = 0;
constexpr UINT8 kGroupRear = 2;
constexpr UINT8 kGroupDocking = 7;
constexpr UINT8 kRearOptionPort = 18;

constexpr UINT16 kWordPresent = 0x0001;
constexpr UINT16 kWordEnabled = 0x0002;
constexpr UINT16 kWordWritten = 0x0004;
constexpr UINT8 kFirstPortBit = 3;  ///< port j of a group at bit j + 2
constexpr UINT8 kLastPortBit = 11;

enum Implementation : UINT8 { kPerGroup = 1, kOneSwitch = 2 };

/// Byte offset of a group's enable (Port 0) or of port Port in ExUsbPortConfig.
constexpr UINTN ConfigOffset(UINT8 Group, UINT8 Port)
{
  return 1 + 11u * (Group - 1u) + Port;
}

/// What the driver writes for one group, or nothing for a group without ports.
struct GroupWord {
  UINT8 Group;
  UINT16 Word;
};

/// Words of groups 1..6 from the settings and the port counts; the running
/// word carries over from group to group. Returns how many were written to Words.
UINTN ComputeGroupWords(Zr::ByteView Config, CONST UINT8 (&PortCounts)[kGroupCount], GroupWord (&Words)[kGroupCount]);
/// The rear option port's word from its status, or FALSE when it is absent.
BOOLEAN ComputeRearOptionWord(Zr::ByteView Config, UINT16 Status, UINT16 *Word);
/// The one switch of implementation 2.
UINT16 ComputeAllPortsWord(Zr::ByteView Config);

/// The EC charging threshold that the settings ask for (0xFF = off).
UINT8 ChargingThreshold(Zr::ByteView Config, BOOLEAN AllPortsDisabled);

struct ImplementationInputs {
  UINT8 Implementation;
  UINT8 PortCounts[kGroupCount];
  UINT16 RearOptionStatus;
  BOOLEAN PlatformFlags[6];
  BOOLEAN AllPortsDisabled;
};
/// Fills the record over what was read from the store (only its bytes 0..16 change).
VOID BuildImplementationRecord(CONST ImplementationInputs &In, ZR_EX_USB_PORT_IMPLEMENTATION *Record);

/// The device filter's answer (TRUE = the device may be used).
BOOLEAN FilterAllows(BOOLEAN LookupOk, UINTN Port, BOOLEAN Flagged, BOOLEAN AllowedByPort, UINT8 InterfaceClass,
                     BOOLEAN Restricted);

/// PcdUsbPortApplyMode for the SMM factory configuration, or 0 to leave it.
UINT8 ApplyMode(BOOLEAN Restricted, BOOLEAN AllPortsDisabled);

//
// The per-port questions.
//
constexpr UINTN kTableRows = 20;
constexpr UINT16 kFirstStartLabel = 0x9519;
constexpr UINT16 kFirstEndLabel = 0x951F;
constexpr UINT16 kFirstQuestionId = 0x9525;
constexpr UINT16 kPortConfigVarStoreId = 0x8505;
constexpr UINT16 kTitleStringId = 8;

constexpr EFI_STRING_ID OwnStringId(UINT8 Group, UINT8 Port)
{
  return static_cast<EFI_STRING_ID>((Port == 0) ? Group + 1 : 9 + 10 * (Group - 1) + (Port - 1));
}

/// One row of the port-string table: a group row (Port 0) or a port with its checkbox.
struct PortRow {
  UINT8 Group;  ///< 1..6
  UINT8 Port;   ///< 0 for the group row
};

/// The rows of the board, in table order; at most kTableRows, the ports that
/// would follow get no question. Returns the row count.
UINTN PlanPortRows(CONST UINT8 (&PortCounts)[kGroupCount], PortRow (&Rows)[kTableRows]);

#pragma pack(push, 1)
struct UsbPortStringEntry {
  UINT8 Group;  ///< 0-based
  UINT8 Port;
  UINT8 Reserved2[6];
  EFI_HII_HANDLE OwnPackage;
  UINT16 OwnStringId;
  UINT16 AdvancedStringId;
  UINT8 Reserved20[4];
  CHAR16 *Text;
};

struct UsbPortStringTable {
  UsbPortStringEntry Row[kTableRows];
  UINT16 TitleStringId;
  UINT8 RowCount;
  UINT8 Reserved[5];
};

struct UsbPortStringsMessage {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;
  UsbPortStringTable Table;
};
#pragma pack(pop)
static_assert(sizeof(UsbPortStringEntry) == 32, "port string entry");
static_assert(sizeof(UsbPortStringTable) == 648, "port string table");
static_assert(sizeof(UsbPortStringsMessage) == 672, "port strings message");

}  // namespace UsbPorts

#endif
