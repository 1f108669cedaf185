/** @file
  Driver entry, WLAN detection, WiGig, the ReadyToBoot step, the radio SMM
  message and the Bluetooth warning of the setup forms.
**/

#include "RadioPolicyDriver.h"

#include <Zr/Scopes.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Guid/RadioSmmMessages.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PlatformDataArea.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/SmmCommunication.h>
}

extern "C" UINT8 RadioPolicyStrings[];

namespace Radio {

constinit DriverState gState = {};

RadioDeviceTable DeviceTable()
{
  return RadioDeviceTable(Zr::MutableByteView(gState.Area, gState.Area ? Area::kMinimumSize : 0), &gState.NextSequence);
}

namespace {

constexpr UINT8 kStepReadyToBoot = 0x07;
constexpr UINT8 kStepWlan = 0x08;
constexpr UINT8 kStepWiGig = 0x09;
constexpr UINT8 kStepIdentity = 0x0B;

constexpr UINT16 kWlanQuestion = 0xC415;
constexpr UINT16 kBluetoothQuestion = 0xC416;
constexpr UINT32 kIntelBluetoothId = 0x80878087;
constexpr UINT8 kWlanLinkKind = kLinkOnlyToLinked | kKindWlanPartner;
constexpr UINTN kWirelessDevsFeatureSize = 15;
constexpr UINTN kWwanIntruderSize = 10;

#pragma pack(push, 1)
struct RadioReadyToBootMessage {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;
  UINT8 Data;
};
#pragma pack(pop)
static_assert(sizeof(RadioReadyToBootMessage) == 25, "radio SMM message");

VOID SendRadioReadyToBootSmm()
{
  Zr::CommBufferScope Borrowed;
  VOID *Buffer = nullptr;
  if (EFI_ERROR(AcquireCommBuffer(&Buffer, sizeof(RadioReadyToBootMessage)))) {
    return;
  }
  auto *Message = static_cast<RadioReadyToBootMessage *>(Buffer);
  CopyGuid(&Message->HeaderGuid, &gZrRadioReadyToBootSmmGuid);
  Message->MessageLength = 1;
  Message->Data = 0;
  UINTN Size = sizeof(RadioReadyToBootMessage);
  SmmCommunicateAndRecycle(Buffer, &Size);
}

/// The module's ids from its link, or from the HOB or the stored record.
VOID DetectWlanModule()
{
  ReportCheckpoint(kStepWlan, FALSE);
  CONST ZR_RADIO_MODULE_INFO *Info = nullptr;
  BOOLEAN HobIds = !EFI_ERROR(GetRadioModuleInfoHob(&Info)) && ((Info->Flags & ZR_RADIO_INFO_WLAN_IDS) != 0);
  UINT8 Device = 0;
  UINT8 Function = 0;
  BOOLEAN LinkUp =
    !EFI_ERROR(GetPcieRootPortLocation(kWlanRootPortIndex, &Device, &Function)) && IsRootPortLinkUp(Device, Function);

  ZR_WIRELESS_DEV_ID Record;
  BOOLEAN HaveRecord = !EFI_ERROR(ReadRecord(u"WirelessDev_ID"_c16, &gZrSetupVariableGuid, &Record, sizeof(Record)));
  UINT32 VidDid = 0;
  UINT32 SubsystemId = 0;
  BOOLEAN Found = FALSE;
  if (LinkUp) {
    ReadModuleBehindPort(Device, Function, &VidDid, &SubsystemId);
    if ((VidDid == 0xFFFFFFFF) && HobIds) {
      VidDid = Info->WlanVidDid;
      SubsystemId = Info->WlanSubsystemId;
    }
    Found = TRUE;
  } else if (HobIds) {
    VidDid = Info->WlanVidDid;
    SubsystemId = Info->WlanSubsystemId;
    Found = TRUE;
  } else {
    ZR_WIRELESS_DEVS Devs;
    // WLAN switched off by the user: the module does not answer, yet it is there.
    if (HaveRecord &&
        !EFI_ERROR(
          ReadRecord(u"WirelessDevs"_c16, &gZrSetupVariableGuid, &Devs, sizeof(Devs), kWirelessDevsBytesUsed)) &&
        (Devs.Wlan == 0)) {
      VidDid = Record.WlanId;
      SubsystemId = Record.WlanSubsystemId;
      Found = TRUE;
    }
  }

  UINT8 LedByFirmware = 0;
  if (Found) {
    UINT16 Ids[4];
    SplitIds(VidDid, SubsystemId, Ids);
    RadioDeviceEntry *Wlan = nullptr;
    if (!EFI_ERROR(DeviceTable().Add(kKindWlan, 0, 0, Ids, kWlanLinkKind, &Wlan)) && LinkUp) {
      RadioDeviceEntry *Partner = nullptr;
      UINT8 *PartnerIndex = nullptr;
      if (!EFI_ERROR(DeviceTable().Find(kKindWlanPartner, &Partner, &PartnerIndex)) &&
          ((*PartnerIndex & kIndexLinked) != 0)) {
        Partner->CmosState = Wlan->CmosState;
      }
    }
    CONST WirelessModuleRow *Module = FindWirelessModule(VidDid, SubsystemId);
    LedByFirmware = ((Module != nullptr) && (Module->LedByDriver == 0)) ? 1 : 0;
  } else if (HaveRecord && ((Record.WlanId != 0) || (Record.WlanSubsystemId != 0))) {
    Record.WlanId = 0;
    Record.WlanSubsystemId = 0;
    WriteIdentity(Record);
  }
  WriteRecord(u"SWRF_LEDCTRL"_c16, kBsRt, &LedByFirmware, sizeof(LedByFirmware));
  SendRadioReadyToBootSmm();
  ApplyWlanState(Found);
  ReportCheckpoint(kStepWlan, TRUE);
}

VOID ApplyWiGigState()
{
  ReportCheckpoint(kStepWiGig, FALSE);
  CONST ZR_RADIO_MODULE_INFO *Info = nullptr;
  BOOLEAN Present = !EFI_ERROR(GetRadioModuleInfoHob(&Info)) && ((Info->Flags & ZR_RADIO_INFO_WIGIG) != 0);
  ZR_WIRELESS_DEVS Devs;
  UINT8 Offered[kWirelessDevsSupportSize];
  UINT8 Feature[kWirelessDevsFeatureSize];
  if (!EFI_ERROR(ReadRecord(u"WirelessDevs"_c16, &gZrSetupVariableGuid, &Devs, sizeof(Devs), kWirelessDevsBytesUsed)) &&
      !EFI_ERROR(ReadRecord(u"WirelessDevsSupport"_c16, &gZrSetupVariableGuid, Offered, sizeof(Offered))) &&
      !EFI_ERROR(ReadRecord(u"WirelessDevsFeature"_c16, &gZrSetupVariableGuid, Feature, sizeof(Feature), 1))) {
    Offered[0] = Present ? 1 : 0;
    if (Present) {
      RadioDeviceEntry *WiGig = nullptr;
      UINT8 *Index = nullptr;
      BOOLEAN HaveEntry = !EFI_ERROR(DeviceTable().Find(kKindWiGig, &WiGig, &Index));
      // The WiGig function of a WLAN module shares the WLAN byte, which ApplyWlanState owns.
      BOOLEAN Linked = (Index != nullptr) && ((*Index & kIndexLinked) != 0);
      UINT8 CmosIndex = Linked ? kCmosWlan : kCmosWiGig;
      UINT8 State = ComputeRadioState(CmosBank0Read(CmosIndex), Devs.WiGig == 1);
      if (!Linked) {
        CmosBank0Write(CmosIndex, State);
      }
      if (HaveEntry) {
        WiGig->CmosState = State;
      }
      if ((Feature[0] != 0) && RadioOn(State) && (gState.Area != nullptr)) {
        gState.Area[Area::kWakeOnWiGig] = 1;
      }
    }
    WriteRecord(u"WirelessDevsSupport"_c16, kBsRt, Offered, sizeof(Offered));
  }
  ReportCheckpoint(kStepWiGig, TRUE);
}

VOID InstallPendingWorkMarker()
{
  EFI_HANDLE Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrPendingWorkMarkerGuid, nullptr, nullptr);
}

/// Trusts the Bluetooth identity of the last boot while the WLAN module is the same.
VOID CheckStoredIdentity()
{
  ReportCheckpoint(kStepIdentity, FALSE);
  ZR_WIRELESS_DEV_ID Record;
  if (EFI_ERROR(ReadRecord(u"WirelessDev_ID"_c16, &gZrSetupVariableGuid, &Record, sizeof(Record)))) {
    gState.RescanNeeded = TRUE;
  } else {
    SetPortConfig(2, ZR_USB_PORT_BLUETOOTH);
    UINT32 VidDid = 0;
    UINT32 SubsystemId = 0;
    BOOLEAN HaveWlan = !EFI_ERROR(DeviceTable().WlanIds(&VidDid, &SubsystemId));
    if (HaveWlan && (VidDid == Record.WlanId) && (SubsystemId == Record.WlanSubsystemId)) {
      ZR_PLATFORM_SUPPORT Support;
      if (!EFI_ERROR(ReadRecord(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support, sizeof(Support)))) {
        ApplyBluetoothState((Record.BluetoothPresent != 0) ? Record.BluetoothUsbId : kIntelBluetoothId, &Support);
        WriteRecord(u"PlatformSupport"_c16, kBsRt, &Support, sizeof(Support));
      }
    } else if (HaveWlan || (Record.BluetoothUsbId != 0)) {
      gState.RescanNeeded = TRUE;
      InstallPendingWorkMarker();
    }
  }
  ReportCheckpoint(kStepIdentity, TRUE);
}

VOID EFIAPI OnRadioReadyToBoot(EFI_EVENT Event, VOID *Context)
{
  (VOID) Context;
  ReportCheckpoint(kStepReadyToBoot, FALSE);
  if (gState.Wwan.PowerSequenceNeeded || gState.UnsupportedWwan) {
    RunWwanPowerSequence();
  }
  if (gState.Gpio != nullptr) {
    gState.Gpio->SetGpioPad(1, 3, 0, gState.BluetoothOff ? 0 : 1);
  }
  SendRadioReadyToBootSmm();
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepReadyToBoot, TRUE);
}

/// Switching WLAN off on a module that carries Bluetooth switches Bluetooth off too.
EFI_STATUS EFIAPI OnRadioQuestion(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  ZR_WIRELESS_DEV_ID Record;
  EFI_STATUS Status = ReadRecord(u"WirelessDev_ID"_c16, &gZrSetupVariableGuid, &Record, sizeof(Record));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZR_WIRELESS_DEVS Browser;
  if ((Block == nullptr) || (Record.BluetoothKind != kBluetoothOnWlan) ||
      ((Block->QuestionId != kWlanQuestion) && (Block->QuestionId != kBluetoothQuestion)) ||
      !HiiGetBrowserData(&gZrSetupVariableGuid, u"WirelessDevs"_c16, sizeof(Browser),
                         reinterpret_cast<UINT8 *>(&Browser)) ||
      (Browser.Wlan != 0)) {
    return Status;
  }
  Browser.Bluetooth = 0;
  if (!HiiSetBrowserData(&gZrSetupVariableGuid, u"WirelessDevs"_c16, sizeof(Browser),
                         reinterpret_cast<UINT8 *>(&Browser), nullptr)) {
    return Status;
  }
  Zr::ConsoleDialogScope Console;
  UINT64 Selection = 0;
  UINTN Line = (Block->QuestionId == kWlanQuestion) ? UINTN{STRING_TOKEN(STR_BT_DISABLED_BY_WLAN)}
                                                    : UINTN{STRING_TOKEN(STR_BT_ENABLE_WLAN_FIRST)};
  MessageBoxByIds(STRING_TOKEN(STR_BT_DISABLED_TITLE), 1, 1, 0, &Selection, 0, 0, 0, Line,
                  UINTN{STRING_TOKEN(STR_BT_CONFIRM)});
  return Status;
}

VOID RegisterLateScan()
{
  EFI_EVENT Event = nullptr;
  VOID *Registration = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnUsbModulesReady, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(&gZrPreBootTasksReadySignalGuid, Event, &Registration);
  }
}

BOOLEAN IntruderAsksForScan()
{
  UINT8 Intruder[kWwanIntruderSize];
  if (EFI_ERROR(ReadRecord(u"WwanIntruderDetect"_c16, &gZrSetupVariableGuid, Intruder, sizeof(Intruder)))) {
    return FALSE;
  }
  INT64 Stamp = 0;
  CopyMem(&Stamp, Intruder, sizeof(Stamp));
  return (Stamp >= 0) && (Intruder[8] == 1);
}

}  // namespace
}  // namespace Radio

using namespace Radio;

extern "C" EFI_STATUS EFIAPI RadioPolicyEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  if (EFI_ERROR(ReadRecord(u"WirelessDevs"_c16, &gZrSetupVariableGuid, &gState.Devs, sizeof(gState.Devs),
                           kWirelessDevsBytesUsed))) {
    ZeroMem(&gState.Devs, sizeof(gState.Devs));
  }
  VOID *Area = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrPlatformDataAreaProtocolGuid, nullptr, &Area)) && (Area != nullptr)) {
    gState.Area = static_cast<UINT8 *>(Area);
    gState.Area[Area::kDriverStart8] = 3;
    UINT16 One = 1;
    CopyMem(&gState.Area[Area::kDriverStart16], &One, sizeof(One));
  }
  gBS->LocateProtocol(&gZrGpioControlProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gState.Gpio));
  gBS->LocateProtocol(&gZrUsbPortControlProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gState.UsbPorts));

  DetectWlanModule();
  ApplyWiGigState();
  ApplyStoredWwanState();
  CheckStoredIdentity();

  if (SystemTable->Hdr.Revision >= EFI_2_00_SYSTEM_TABLE_REVISION) {
    EFI_EVENT ReadyToBoot = nullptr;
    gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnRadioReadyToBoot, nullptr, &gEfiEventReadyToBootGuid,
                       &ReadyToBoot);
  }

  UINT8 Offered[kWirelessDevsSupportSize];
  if (!EFI_ERROR(ReadRecord(u"WirelessDevsSupport"_c16, &gZrSetupVariableGuid, Offered, sizeof(Offered)))) {
    Offered[2] = 1;
    Offered[3] = 1;
    WriteRecord(u"WirelessDevsSupport"_c16, kBsRt, Offered, sizeof(Offered));
  }

  if (gState.RescanNeeded || IntruderAsksForScan()) {
    RegisterLateScan();
  }

  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL *Registry = nullptr;
  if (!EFI_ERROR(
        gBS->LocateProtocol(&gZrQuestionCallbackRegistryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Registry))) &&
      (HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, RadioPolicyStrings, nullptr) != nullptr)) {
    Registry->RegisterQuestionHandler(kWlanQuestion, OnRadioQuestion);
    Registry->RegisterQuestionHandler(kBluetoothQuestion, OnRadioQuestion);
  }
  return EFI_SUCCESS;
}
