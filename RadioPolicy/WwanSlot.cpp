/** @file
  The WWAN slot: the module on PCIe or USB, the late USB scan that also finds
  the Bluetooth module, the stored identity with the board straps, and the
  power sequence at ReadyToBoot.
**/

#include "RadioPolicyDriver.h"

#include <Zr/Pool.h>
#include <Zr/Tpl.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/UsbIo.h>
}

namespace Radio {
namespace {

constexpr UINT8 kStepLateScan = 0x06;
constexpr UINT8 kStepStoredWwan = 0x0A;
constexpr UINTN kPsWwanOffered = 2;
constexpr UINTN kPsGpsOffered = 6;
constexpr UINT32 kUnsupportedWirelessModuleCode = 0xF0B1A000;
constexpr UINT32 kWwanHandledBits = 0x3;
constexpr UINT8 kEcPowerRegister = 0xEA;
constexpr UINT8 kEcWwanPowerDone = 0x04;
constexpr UINTN kUsbWaitSeconds = 20;

#pragma pack(push, 1)
struct WwanIntruderDetect {
  INT64 Stamp;  ///< negative: the variable counts as absent
  UINT8 ScanRequested;
  UINT8 StrapsAndWait;
};
#pragma pack(pop)
static_assert(sizeof(WwanIntruderDetect) == 10, "WwanIntruderDetect bytes used");

EFI_STATUS ReadIntruder(WwanIntruderDetect *Intruder)
{
  EFI_STATUS Status = ReadRecord(u"WwanIntruderDetect"_c16, &gZrSetupVariableGuid, Intruder, sizeof(*Intruder));
  if (!EFI_ERROR(Status) && (Intruder->Stamp < 0)) {
    return EFI_NOT_FOUND;
  }
  return Status;
}

BOOLEAN HasEntry(UINT8 Kind)
{
  RadioDeviceEntry *Entry = nullptr;
  return !EFI_ERROR(DeviceTable().Find(Kind, &Entry));
}

BOOLEAN EitherStrap()
{
  return ReadSlotStraps() != SlotStrap::None;
}

BOOLEAN PortOf(EFI_HANDLE Handle, UINT8 *Port)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if ((gState.UsbPorts == nullptr) ||
      EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&Path)))) {
    return FALSE;
  }
  return !EFI_ERROR(gState.UsbPorts->GetPortFromDevicePath(Path, Port, nullptr, nullptr));
}

/// The USB devices present, owned by the caller's PoolPtr.
UINTN UsbHandles(Zr::PoolPtr<EFI_HANDLE> *Handles)
{
  UINTN Count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiUsbIoProtocolGuid, nullptr, &Count, Handles->Slot()))) {
    return 0;
  }
  return Count;
}

BOOLEAN IsWwanUsbPresent()
{
  Zr::PoolPtr<EFI_HANDLE> Handles;
  UINTN Count = UsbHandles(&Handles);
  for (UINTN Index = 0; Index < Count; Index++) {
    UINT8 Port = 0;
    if (PortOf(Handles[Index], &Port) && (Port == ZR_USB_PORT_WWAN_SLOT)) {
      return TRUE;
    }
  }
  return FALSE;
}

VOID WaitForWwanUsb()
{
  WwanIntruderDetect Intruder;
  UINT8 Mpm[2];
  UINTN MpmSize = sizeof(Mpm);
  BOOLEAN MpmSuppresses =
    !EFI_ERROR(gRT->GetVariable(MutableText(u"MpmResetFlags"_c16), &gZrSetupVariableGuid, nullptr, &MpmSize, Mpm)) &&
    (MpmSize == sizeof(Mpm)) && (Mpm[0] != 0);
  if (EitherStrap() || HasEntry(kKindWwan) || EFI_ERROR(ReadIntruder(&Intruder)) || (Intruder.StrapsAndWait == 0) ||
      MpmSuppresses) {
    return;
  }
  // USB enumerates only below TPL_CALLBACK.
  Zr::ApplicationTplScope Enumerating;
  for (UINTN Second = 0; (Second < kUsbWaitSeconds) && !IsWwanUsbPresent(); Second++) {
    gBS->Stall(1'000'000);
  }
}

EFI_STATUS HandleWwanModule(UINT32 UsbId, UINT32 PciVidDid, UINT32 PciSubsystemId, UINT8 Bus,
                            ZR_PLATFORM_SUPPORT *Support)
{
  Support->Byte[kPsWwanOffered] = 1;
  WwanMatch Match = MatchWwanModule(PcdGet32(PcdPlatformId), Bus, UsbId, PciVidDid, PciSubsystemId);
  if (!Match.Supported) {
    REPORT_STATUS_CODE(EFI_ERROR_CODE | EFI_ERROR_MINOR, kUnsupportedWirelessModuleCode);
    if (IsUnsupportedWwanBuild(PcdGet16(PcdBiosBuildNumber))) {
      gState.UnsupportedWwan = TRUE;
    }
  }
  if (gState.Area != nullptr) {
    UINT32 Handled = 0;
    CopyMem(&Handled, &gState.Area[Area::kWwanHandled32], sizeof(Handled));
    Handled |= kWwanHandledBits;
    CopyMem(&gState.Area[Area::kWwanHandled32], &Handled, sizeof(Handled));
  }
  switch (Match.Action) {
  case kWwanGpsCombo:
    if (Bus == kWwanBusPcie) {
      ApplyWwanState(0, 0, PciVidDid, PciSubsystemId);
      ApplyGpsState(0, PciVidDid, PciSubsystemId, kWwanGpsCombo, Match.Variant);
    } else {
      ApplyWwanState(0, 1, UsbId, UsbId);
      ApplyGpsState(0, UsbId, UsbId, kWwanGpsCombo, Match.Variant);
    }
    Support->Byte[kPsGpsOffered] = 1;
    break;
  case kWwanOnly: ApplyWwanState(0, 1, UsbId, UsbId); break;
  case kGpsOnly:
    ApplyGpsState(0, UsbId, UsbId, kGpsOnly, Match.Variant);
    Support->Byte[kPsWwanOffered] = 0;
    Support->Byte[kPsGpsOffered] = 1;
    break;
  default: break;
  }
  EFI_STATUS Status = RecordWwanModule(static_cast<UINT8>(Match.Action), Bus, UsbId, PciVidDid, PciSubsystemId);
  if ((Support->Byte[kPsWwanOffered] != 0) || (Support->Byte[kPsGpsOffered] != 0)) {
    SetPortConfig(((Bus == kWwanBusPcie) || gState.Wwan.WwanOff) ? 0 : 2, ZR_USB_PORT_WWAN_SLOT);
  }
  SetRfidTagPresent(0);
  ClearWwanIntruderDetect();
  return Status;
}

BOOLEAN DetectWwanOnPcie()
{
  CONST ZR_RADIO_MODULE_INFO *Info = nullptr;
  BOOLEAN HobIds = !EFI_ERROR(GetRadioModuleInfoHob(&Info)) && ((Info->Flags & ZR_RADIO_INFO_WWAN_IDS) != 0);
  UINT8 Device = 0;
  UINT8 Function = 0;
  UINT32 VidDid = 0xFFFFFFFF;
  UINT32 SubsystemId = 0xFFFFFFFF;
  BOOLEAN LinkUp =
    !EFI_ERROR(GetPcieRootPortLocation(kWwanRootPortIndex, &Device, &Function)) && IsRootPortLinkUp(Device, Function);
  if (LinkUp) {
    ReadModuleBehindPort(Device, Function, &VidDid, &SubsystemId);
  }
  if (HobIds) {
    VidDid = Info->WwanVidDid;
    SubsystemId = Info->WwanSubsystemId;
  } else if (!LinkUp || (VidDid == 0xFFFFFFFF) || (SubsystemId == 0xFFFFFFFF)) {
    return FALSE;
  }
  ZR_PLATFORM_SUPPORT Support;
  if (EFI_ERROR(ReadRecord(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support, sizeof(Support)))) {
    return FALSE;
  }
  HandleWwanModule(0, VidDid, SubsystemId, kWwanBusPcie, &Support);
  WriteRecord(u"PlatformSupport"_c16, kBsRt, &Support, sizeof(Support));
  return TRUE;
}

EFI_STATUS RecordTileModule()
{
  EFI_STATUS Status = RecordWwanModule(kTileModule, 0, 0, 0, 0);
  EcUpdateByte(kEcSlotRegister, kEcTileTrack, (gState.Devs.TileDeactivate == 1) ? kEcTileTrack : 0);
  SetRfidTagPresent(0);
  ClearWwanIntruderDetect();
  return Status;
}

/// The strap cases; EFI_NOT_FOUND when no strap matches.
EFI_STATUS ApplyStrapModule()
{
  switch (ReadSlotStraps()) {
  case SlotStrap::Rfid:
    SetRfidTagPresent(1);
    RecordWwanModule(kRfidTag, 0, 0, 0, 0);
    ClearWwanIntruderDetect();
    return EFI_SUCCESS;
  case SlotStrap::Tile: return RecordTileModule();
  default: return EFI_NOT_FOUND;
  }
}

}  // namespace

VOID ClearWwanIntruderDetect()
{
  WwanIntruderDetect Intruder;
  if (!EFI_ERROR(ReadIntruder(&Intruder)) && (Intruder.ScanRequested == 1)) {
    gRT->SetVariable(MutableText(u"WwanIntruderDetect"_c16), &gZrSetupVariableGuid, 0, 0, nullptr);
  }
}

EFI_STATUS ApplyStoredWwanState()
{
  ReportCheckpoint(kStepStoredWwan, FALSE);
  ZR_WIRELESS_DEV_ID Record;
  WwanIntruderDetect Intruder;
  EFI_STATUS Status = EFI_NOT_FOUND;
  if (!EFI_ERROR(ReadRecord(u"WirelessDev_ID"_c16, &gZrSetupVariableGuid, &Record, sizeof(Record))) &&
      !EFI_ERROR(ReadIntruder(&Intruder))) {
    if (Intruder.ScanRequested != 0) {
      if ((Intruder.ScanRequested == 1) && (Intruder.StrapsAndWait == 1)) {
        Status = ApplyStrapModule();
      }
    } else {
      ZR_PLATFORM_SUPPORT Support;
      BOOLEAN HaveSupport =
        !EFI_ERROR(ReadRecord(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support, sizeof(Support)));
      if (!HaveSupport) {
        ZeroMem(&Support, sizeof(Support));
      }
      Status = (Intruder.StrapsAndWait != 0) ? ApplyStrapModule() : EFI_NOT_FOUND;
      if (Status == EFI_NOT_FOUND) {
        UINT32 Id1 =
          ((Intruder.StrapsAndWait != 0) && IsStoredGpsOnly(Record)) ? Record.WwanAlternateId : Record.WwanId1;
        Status = HandleWwanModule(Id1, Record.WwanId2, Record.WwanId3, Record.WwanBus, &Support);
        if ((Status == EFI_SUCCESS) && HaveSupport) {
          WriteRecord(u"PlatformSupport"_c16, kBsRt, &Support, sizeof(Support));
        }
      }
    }
  }
  ReportCheckpoint(kStepStoredWwan, TRUE);
  return Status;
}

VOID EFIAPI OnUsbModulesReady(EFI_EVENT Event, VOID *Context)
{
  (VOID) Context;
  ReportCheckpoint(kStepLateScan, FALSE);
  BOOLEAN PcieFound = DetectWwanOnPcie();
  if (!PcieFound) {
    WaitForWwanUsb();
  }
  ZR_PLATFORM_SUPPORT Support;
  // An unreadable record is not rewritten from zeros.
  BOOLEAN HaveSupport =
    !EFI_ERROR(ReadRecord(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support, sizeof(Support)));
  if (!HaveSupport) {
    ZeroMem(&Support, sizeof(Support));
  }
  EFI_STATUS WwanState = EFI_NOT_FOUND;
  EFI_STATUS BtState = EFI_NOT_FOUND;
  UINT8 Factory[1];
  BOOLEAN FactoryOff = FactoryFlagSet(
    Zr::ByteView(Factory, ReadFactoryFlags(u"UsbPortsFactoryConfigFlags"_c16, Factory, sizeof(Factory))));

  Zr::PoolPtr<EFI_HANDLE> Handles;
  UINTN Count = UsbHandles(&Handles);
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
    EFI_USB_DEVICE_DESCRIPTOR Descriptor;
    if (EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiUsbIoProtocolGuid, reinterpret_cast<VOID **>(&UsbIo))) ||
        EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &Descriptor))) {
      continue;
    }
    UINT32 UsbId = (static_cast<UINT32>(Descriptor.IdProduct) << 16) | Descriptor.IdVendor;
    UINT8 Port = 0;
    BOOLEAN HavePort = PortOf(Handles[Index], &Port);
    if ((WwanState == EFI_NOT_FOUND) && !PcieFound) {
      WwanState = (HasEntry(kKindWwan) || EitherStrap()) ? EFI_SUCCESS : EFI_NOT_FOUND;
      if (HavePort && (Port == ZR_USB_PORT_WWAN_SLOT)) {
        if (FactoryOff) {
          RecordWwanModule(kFactoryDisabled, 0, 0, 0, 0);
          Support.Byte[kPsWwanOffered] = 0;
          Support.Byte[kPsGpsOffered] = 0;
          ClearWwanIntruderDetect();
          WwanState = EFI_NOT_FOUND;
        } else if (WwanState == EFI_NOT_FOUND) {
          WwanState = HandleWwanModule(UsbId, 0, 0, kWwanBusUsb, &Support);
        }
      }
    }
    if (BtState == EFI_NOT_FOUND) {
      BOOLEAN Known = HasEntry(kKindBluetooth);
      BtState = Known ? EFI_SUCCESS : EFI_NOT_FOUND;
      if (!Known && HavePort && (Port == ZR_USB_PORT_BLUETOOTH)) {
        BtState = ApplyBluetoothState(UsbId, &Support);
      }
    }
  }

  if ((WwanState == EFI_NOT_FOUND) && !PcieFound) {
    Support.Byte[kPsWwanOffered] = 0;
    RecordWwanModule(kNoModule, 0, 0, 0, 0);
    SetRfidTagPresent(0);
  }
  if (BtState == EFI_NOT_FOUND) {
    UINT32 VidDid = 0;
    UINT32 SubsystemId = 0;
    if (EFI_ERROR(DeviceTable().WlanIds(&VidDid, &SubsystemId))) {
      VidDid = 0;
      SubsystemId = 0;
    }
    RecordBluetoothModule(kBluetoothNone, 0, VidDid, SubsystemId);
  }
  if (HaveSupport) {
    WriteRecord(u"PlatformSupport"_c16, kBsRt, &Support, sizeof(Support));
  }
  ClearWwanIntruderDetect();
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepLateScan, TRUE);
}

VOID RunWwanPowerSequence()
{
  ZR_WIRELESS_DEV_ID Record;
  if (!EFI_ERROR(ReadRecord(u"WirelessDev_ID"_c16, &gZrSetupVariableGuid, &Record, sizeof(Record))) &&
      (Record.WwanBus == kWwanBusPcie)) {
    SetGpioPad(6, 3, 1, 1);
    gBS->Stall(30);
    SetGpioPad(9, 2, 1, 0);
    gBS->Stall(30);
  }
  EcUpdateByte(kEcPowerRegister, 0, kEcWwanPowerDone);
}

}  // namespace Radio
