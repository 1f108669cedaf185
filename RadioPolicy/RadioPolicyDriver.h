/** @file
  The thin layer of RadioPolicy: module state, the hardware and variable
  accesses, and the steps of the driver.
**/

#ifndef RADIO_POLICY_DRIVER_H_
#define RADIO_POLICY_DRIVER_H_

#include "RadioPolicy.h"

extern "C" {
#include <Guid/RadioModuleInfoHob.h>
#include <Protocol/GpioControl.h>
#include <Protocol/UsbPortControl.h>
}

namespace Radio {

//
// Module state, all zero at load.
//
struct DriverState {
  ZR_WIRELESS_DEVS Devs;  ///< the user's switches, read once at start
  BOOLEAN BluetoothOff;
  WwanFlags Wwan;
  BOOLEAN UnsupportedWwan;
  BOOLEAN RescanNeeded;
  UINT8 NextSequence;
  UINT8 *Area;  ///< the platform data area, or nullptr
  ZR_GPIO_CONTROL_PROTOCOL *Gpio;
  ZR_USB_PORT_CONTROL_PROTOCOL *UsbPorts;
};
extern DriverState gState;

/// The radio device table of the area (unusable without the area).
RadioDeviceTable DeviceTable();

//
// Variables. A stored copy shorter than the bytes used is unreadable.
//
EFI_STATUS ReadRecord(CONST CHAR16 *Name, CONST EFI_GUID *Guid, VOID *Buffer, UINTN Size, UINTN Needed = 0);
EFI_STATUS WriteRecord(CONST CHAR16 *Name, UINT32 Attributes, CONST VOID *Buffer, UINTN Size);
/// Up to Capacity bytes of a factory variable; 0 when it is unreadable.
UINTN ReadFactoryFlags(CONST CHAR16 *Name, UINT8 *Buffer, UINTN Capacity);

constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | kBsRt;
constexpr UINTN kPlatformSupportSize = sizeof(ZR_PLATFORM_SUPPORT);
constexpr UINTN kWirelessDevsSupportSize = 4;
/// WirelessDevs is only read: a copy that holds the switches up to tile deactivate will do.
constexpr UINTN kWirelessDevsBytesUsed = OFFSET_OF(ZR_WIRELESS_DEVS, TileDeactivate) + 1;

/// WirelessDev_ID as stored, zeros when missing.
VOID ReadIdentity(ZR_WIRELESS_DEV_ID *Record);
EFI_STATUS WriteIdentity(CONST ZR_WIRELESS_DEV_ID &Record);
VOID RecordBluetoothModule(UINT8 Type, UINT32 UsbId, UINT32 WlanVidDid, UINT32 WlanSubsystemId);
EFI_STATUS RecordWwanModule(UINT8 Action, UINT8 Bus, UINT32 Id1, UINT32 Id2, UINT32 Id3);
VOID SetRfidTagPresent(UINT8 Value);

//
// Hardware.
//
UINT8 CmosBank0Read(UINT8 Index);
VOID CmosBank0Write(UINT8 Index, UINT8 Value);
EFI_STATUS GetRadioModuleInfoHob(CONST ZR_RADIO_MODULE_INFO **Info);
EFI_STATUS GetPcieRootPortLocation(UINTN Index, UINT8 *Device, UINT8 *Function);
BOOLEAN IsRootPortLinkUp(UINT8 Device, UINT8 Function);
VOID ReadModuleBehindPort(UINT8 Device, UINT8 Function, UINT32 *VidDid, UINT32 *SubsystemId);
VOID SetGpioPad(UINT32 Group, UINT32 Pad, UINT32 Mode, UINT32 Value);
VOID SetPortConfig(UINT16 Word, UINT8 Port);
SlotStrap ReadSlotStraps();
VOID EcUpdateByte(UINT8 Address, UINT8 Clear, UINT8 Set);

//
// Radio states.
//
VOID ApplyWlanState(BOOLEAN Present);
EFI_STATUS ApplyBluetoothState(UINT32 UsbId, ZR_PLATFORM_SUPPORT *Support);
EFI_STATUS ApplyWwanState(UINT8 Flag, UINT8 SubCode, UINT32 Id1, UINT32 Id2);
EFI_STATUS ApplyGpsState(UINT8 Flag, UINT32 Id1, UINT32 Id2, UINT32 ModuleAction, UINT32 Variant);

//
// The WWAN slot.
//
EFI_STATUS ApplyStoredWwanState();
VOID EFIAPI OnUsbModulesReady(EFI_EVENT Event, VOID *Context);
VOID RunWwanPowerSequence();
VOID ClearWwanIntruderDetect();

/// Checkpoints of the driver's steps.
VOID ReportCheckpoint(UINT8 Step, BOOLEAN End);

}  // namespace Radio

#endif
