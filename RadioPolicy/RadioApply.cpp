/** @file
  The Apply steps: each radio's state byte, its line, its device entry and
  the setup bytes that offer it.
**/

#include "RadioPolicyDriver.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Radio {
namespace {

constexpr UINTN kPsWlanOffered = 4;
constexpr UINTN kPsBluetoothOffered = 5;
constexpr UINT8 kSwitchingActive = 0x02;
constexpr UINT16 kPortOn = 2;
constexpr UINT16 kPortOff = 0;

VOID ReadWirelessDevsSupport(UINT8 (&Support)[kWirelessDevsSupportSize])
{
  if (EFI_ERROR(ReadRecord(u"WirelessDevsSupport"_c16, &gZrSetupVariableGuid, Support, sizeof(Support)))) {
    ZeroMem(Support, sizeof(Support));
  }
}

VOID SetEntryState(UINT8 Kind, UINT8 State, UINT8 Flag, BOOLEAN WithFlag)
{
  RadioDeviceEntry *Entry = nullptr;
  if (!EFI_ERROR(DeviceTable().Find(Kind, &Entry))) {
    Entry->CmosState = State;
    if (WithFlag) {
      Entry->Flag = Flag;
    }
  }
}

BOOLEAN BluetoothOnWlanModule(BOOLEAN *HaveWlan, UINT32 *VidDid, UINT32 *SubsystemId)
{
  *HaveWlan = !EFI_ERROR(DeviceTable().WlanIds(VidDid, SubsystemId));
  if (!*HaveWlan) {
    *VidDid = 0;
    *SubsystemId = 0;
    return FALSE;
  }
  CONST WirelessModuleRow *Module = FindWirelessModule(*VidDid, *SubsystemId);
  return (Module != nullptr) && (Module->BluetoothOnModule == 1);
}

}  // namespace

VOID ApplyWlanState(BOOLEAN Present)
{
  ZR_PLATFORM_SUPPORT Support;
  UINT8 DeviceOptions[sizeof(ZR_DEVICE_OPTIONS)];
  ZR_WIRELESS_DEVS Devs;
  UINT8 LedByFirmware = 0;
  if (EFI_ERROR(ReadRecord(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support, sizeof(Support))) ||
      EFI_ERROR(ReadRecord(u"ZR_DeviceOptions"_c16, &gZrSetupVariableGuid, DeviceOptions, sizeof(DeviceOptions), 1)) ||
      EFI_ERROR(ReadRecord(u"WirelessDevs"_c16, &gZrSetupVariableGuid, &Devs, sizeof(Devs), kWirelessDevsBytesUsed)) ||
      EFI_ERROR(ReadRecord(u"SWRF_LEDCTRL"_c16, &gZrSetupVariableGuid, &LedByFirmware, sizeof(LedByFirmware)))) {
    return;
  }
  UINT8 Offered[kWirelessDevsSupportSize];
  ReadWirelessDevsSupport(Offered);

  if (Present) {
    UINT8 Factory[1];
    BOOLEAN FactoryOff = FactoryFlagSet(
      Zr::ByteView(Factory, ReadFactoryFlags(u"WirelessDevFactoryConfigFlags"_c16, Factory, sizeof(Factory))));
    Support.Byte[kPsWlanOffered] = FactoryOff ? 0 : 1;
    UINT8 State = ComputeRadioState(CmosBank0Read(kCmosWlan), Devs.Wlan == 1);
    if (gState.Area != nullptr) {
      BOOLEAN Switching = (Devs.LanWlanSwitching == 1) && (DeviceOptions[0] == 1);
      gState.Area[Area::kSwitching] =
        static_cast<UINT8>((gState.Area[Area::kSwitching] & ~kSwitchingActive) | (Switching ? kSwitchingActive : 0));
      if (Devs.WakeOnWlan != 0) {
        gState.Area[Area::kWakeOnWlan] = 1;
      }
    }
    Offered[1] = 1;
    if (LedByFirmware == 0) {
      SetGpioPad(3, 15, 1, State & kStateOn);
    }
    CmosBank0Write(kCmosWlan, State);
    SetEntryState(kKindWlan, State, 0, FALSE);
  } else {
    Support.Byte[kPsWlanOffered] = 0;
    if (LedByFirmware == 0) {
      SetGpioPad(3, 15, 1, 0);
    }
  }
  WriteRecord(u"PlatformSupport"_c16, kBsRt, &Support, sizeof(Support));
  WriteRecord(u"WirelessDevsSupport"_c16, kBsRt, Offered, sizeof(Offered));
}

EFI_STATUS ApplyBluetoothState(UINT32 UsbId, ZR_PLATFORM_SUPPORT *Support)
{
  UINT8 State = ComputeRadioState(CmosBank0Read(kCmosBluetooth), gState.Devs.Bluetooth == 1);
  gState.BluetoothOff = !RadioOn(State);
  UINT16 PortWord = gState.BluetoothOff ? kPortOff : kPortOn;

  BOOLEAN HaveWlan = FALSE;
  UINT32 WlanVidDid = 0;
  UINT32 WlanSubsystemId = 0;
  BOOLEAN OnModule = BluetoothOnWlanModule(&HaveWlan, &WlanVidDid, &WlanSubsystemId);
  CmosBank0Write(kCmosBluetooth, State);

  UINT8 Factory[26];
  UINT8 UsbPorts[1];
  UINT8 Wireless[1];
  UINTN FactorySize = ReadFactoryFlags(u"FactoryConfigFlags"_c16, Factory, sizeof(Factory));
  UINTN UsbPortsSize = ReadFactoryFlags(u"UsbPortsFactoryConfigFlags"_c16, UsbPorts, sizeof(UsbPorts));
  UINTN WirelessSize = ReadFactoryFlags(u"WirelessDevFactoryConfigFlags"_c16, Wireless, sizeof(Wireless));
  BOOLEAN FactoryOff =
    BluetoothFactoryDisabled(Zr::ByteView(Factory, FactorySize), Zr::ByteView(UsbPorts, UsbPortsSize),
                             Zr::ByteView(Wireless, WirelessSize), OnModule);
  if (FactoryOff) {
    State = 0;
    CmosBank0Write(kCmosBluetooth, State);
    gState.BluetoothOff = TRUE;
    Support->Byte[kPsBluetoothOffered] = 0;
    PortWord = kPortOff;
  }
  SetPortConfig(PortWord, ZR_USB_PORT_BLUETOOTH);

  UINT8 RecordType = kBluetoothFound;
  if (FactoryOff) {
    UsbId = 0;
    RecordType = kBluetoothFactoryDisabled;
  } else {
    UINT16 Ids[4];
    SplitIds(UsbId, 0, Ids);
    RadioDeviceEntry *Entry = nullptr;
    if (!EFI_ERROR(DeviceTable().Add(kKindBluetooth, 1, 1, Ids, 0, &Entry))) {
      Entry->CmosState = State;
    }
    Support->Byte[kPsBluetoothOffered] = 1;
  }
  if (HaveWlan) {
    RecordBluetoothModule(RecordType, UsbId, WlanVidDid, WlanSubsystemId);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ApplyWwanState(UINT8 Flag, UINT8 SubCode, UINT32 Id1, UINT32 Id2)
{
  UINT8 State = ComputeWwanState(CmosBank0Read(kCmosWwan), gState.Devs.Wwan == 1, Flag, &gState.Wwan);
  SetGpioPad(3, 9, 1, State & kStateOn);
  CmosBank0Write(kCmosWwan, State);
  UINT16 Ids[4];
  SplitIds(Id1, Id2, Ids);
  RadioDeviceEntry *Entry = nullptr;
  EFI_STATUS Status = DeviceTable().Add(kKindWwan, 2, SubCode, Ids, 0, &Entry);
  if (!EFI_ERROR(Status)) {
    Entry->CmosState = State;
    Entry->Flag = Flag;
  }
  return Status;
}

EFI_STATUS ApplyGpsState(UINT8 Flag, UINT32 Id1, UINT32 Id2, UINT32 ModuleAction, UINT32 Variant)
{
  UINT8 State = ComputeGpsState(CmosBank0Read(kCmosGps), gState.Devs, Flag, ModuleAction, Variant, &gState.Wwan);
  UINT8 LinkKind = ((ModuleAction == kWwanGpsCombo) && (Variant == kGpsOwnEnableVariant)) ? 0 : kKindWwan;
  SetGpioPad(1, 4, 1, State & kStateOn);
  CmosBank0Write(kCmosGps, State);
  UINT16 Ids[4];
  SplitIds(Id1, Id2, Ids);
  RadioDeviceEntry *Entry = nullptr;
  EFI_STATUS Status = DeviceTable().Add(kKindGps, 3, 1, Ids, LinkKind, &Entry);
  if (!EFI_ERROR(Status)) {
    Entry->CmosState = State;
    Entry->Flag = Flag;
  }
  return Status;
}

}  // namespace Radio
