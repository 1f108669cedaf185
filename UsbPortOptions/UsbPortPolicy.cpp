/** @file
  Driver entry: the implementation record, the port words, the charging
  threshold, the device filter and the apply mode for SMM.
**/

#include "UsbPortOptionsDriver.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/UsbIo.h>
}

namespace UsbPorts {

ZR_USB_PORT_CONTROL_PROTOCOL *gPortControl = nullptr;

namespace {

constexpr UINT32 kSetupAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT8 kChargingThresholdRegister = 0xBE;
/// Up to the charging threshold at byte 70.
constexpr UINTN kConfigBytesUsed = 71;
constexpr UINT8 kGroupsOffWhenAllDisabled[] = {1, 2, 3, 4, 5, 6, kGroupDocking, kRearOptionPort, kGroupAll};

constinit BOOLEAN mRestricted = FALSE;

VOID SetPortConfig(UINT16 Word, UINT8 PortOrGroup)
{
  gPortControl->SetPortConfig(Word, PortOrGroup);
}

/// Programs the EC threshold only when it differs from what the EC holds.
VOID ProgramChargingThreshold(UINT8 Target)
{
  UINT8 Current = 0;
  if (EFI_ERROR(EcReadRamByte(kChargingThresholdRegister, &Current)) || (Current != Target)) {
    EcWriteRamByte(kChargingThresholdRegister, Target);
  }
}

BOOLEAN EFIAPI UsbDeviceFilter(ZR_USB_PORT_CONTROL_PROTOCOL *Control, VOID *Reserved,
                               EFI_USB_INTERFACE_DESCRIPTOR *Interface, EFI_DEVICE_PATH_PROTOCOL *Path)
{
  (VOID) Reserved;
  if ((Control == nullptr) || (Interface == nullptr)) {
    return TRUE;
  }
  UINT8 Port = 0;
  UINT8 Flagged = 0;
  UINT8 Allowed = 0;
  BOOLEAN LookupOk = !EFI_ERROR(Control->GetPortFromDevicePath(Path, &Port, &Flagged, &Allowed));
  return FilterAllows(LookupOk, Port, Flagged != 0, Allowed != 0, Interface->InterfaceClass, mRestricted);
}

/// ExUsbPortConfig as stored, zero-filled past a shorter copy. A copy without
/// every byte the driver reads counts as unreadable: its missing bytes would decide ports.
BOOLEAN ReadPortConfig(ZR_EX_USB_PORT_CONFIG *Config)
{
  UINTN Stored = 0;
  if ((gRT->GetVariable(MutableText(u"ExUsbPortConfig"_c16), &gZrSetupVariableGuid, nullptr, &Stored, nullptr) !=
       EFI_BUFFER_TOO_SMALL) ||
      (Stored < kConfigBytesUsed)) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocateZeroPool(Stored)));
  if (!Data || EFI_ERROR(gRT->GetVariable(MutableText(u"ExUsbPortConfig"_c16), &gZrSetupVariableGuid, nullptr, &Stored,
                                          Data.Get()))) {
    return FALSE;
  }
  ZeroMem(Config, sizeof(*Config));
  CopyMem(Config, Data.Get(), (Stored < sizeof(*Config)) ? Stored : sizeof(*Config));
  return TRUE;
}

BOOLEAN ReadRestricted()
{
  UINT8 Value = 0;
  UINTN Size = sizeof(Value);
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"ZR_UsbControlOptions"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Value);
  return !EFI_ERROR(Status) && (Size == sizeof(Value)) && (Value != 0);
}

}  // namespace

VOID ReadPortCounts(UINT8 (&Counts)[kGroupCount])
{
  Counts[0] = PcdGet8(PcdUsbFrontPortCount);
  Counts[1] = PcdGet8(PcdUsbRearPortCount);
  Counts[2] = PcdGet8(PcdUsbLeftPortCount);
  Counts[3] = PcdGet8(PcdUsbRightPortCount);
  Counts[4] = PcdGet8(PcdUsbTopPortCount);
  Counts[5] = PcdGet8(PcdUsbBottomPortCount);
}

VOID UpdateUsbPortImplementation(UINT8 Implementation)
{
  ZR_EX_USB_PORT_IMPLEMENTATION Record = {};
  UINT32 Attributes = kSetupAttributes;
  UINTN Size = sizeof(Record);
  // Read for the attributes and to skip an unchanged write; a stored copy of another size is replaced whole.
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"ExUsbPortImplementation"_c16), &gZrSetupVariableGuid, &Attributes, &Size, &Record);
  if (EFI_ERROR(Status) && (Status != EFI_BUFFER_TOO_SMALL)) {
    Attributes = kSetupAttributes;
  }
  if (Status == EFI_BUFFER_TOO_SMALL) {
    gRT->SetVariable(MutableText(u"ExUsbPortImplementation"_c16), &gZrSetupVariableGuid, 0, 0, nullptr);
  }
  // A record that already says the same is not written again (it lives in flash).
  ZR_EX_USB_PORT_IMPLEMENTATION Stored = Record;
  BOOLEAN HaveStored = !EFI_ERROR(Status) && (Size == sizeof(Record));
  Record = {};

  ImplementationInputs In = {};
  In.Implementation = Implementation;
  ReadPortCounts(In.PortCounts);
  In.RearOptionStatus = (Implementation == kPerGroup) ? gPortControl->GetPortStatus(kRearOptionPort) : 0;
  In.PlatformFlags[0] = PcdGetBool(PcdUsbPortBoardFlag1);
  In.PlatformFlags[1] = PcdGetBool(PcdUsbPortBoardFlag2);
  In.PlatformFlags[2] = PcdGetBool(PcdUsbPortBoardFlag3);
  In.PlatformFlags[3] = PcdGetBool(PcdUsbPortBoardFlag4);
  In.PlatformFlags[4] = PcdGetBool(PcdUsbPortBoardFlag5);
  In.PlatformFlags[5] = PcdGetBool(PcdUsbPortBoardFlag6);
  In.AllPortsDisabled = PcdGetBool(PcdAllUsbPortsDisabled);
  BuildImplementationRecord(In, &Record);
  if (HaveStored && (CompareMem(&Stored, &Record, sizeof(Record)) == 0)) {
    return;
  }
  gRT->SetVariable(MutableText(u"ExUsbPortImplementation"_c16), &gZrSetupVariableGuid, Attributes, sizeof(Record),
                   &Record);
}

VOID ApplyUsbPortConfig(Zr::ByteView Config)
{
  UINT8 Implementation = PcdGet8(PcdUsbPortImplementation);
  if (Implementation == kPerGroup) {
    UINT8 Counts[kGroupCount];
    ReadPortCounts(Counts);
    GroupWord Words[kGroupCount];
    UINTN Count = ComputeGroupWords(Config, Counts, Words);
    for (UINTN Index = 0; Index < Count; Index++) {
      SetPortConfig(Words[Index].Word, Words[Index].Group);
    }
    UINT16 Word = 0;
    if (ComputeRearOptionWord(Config, gPortControl->GetPortStatus(kRearOptionPort), &Word)) {
      SetPortConfig(Word, kRearOptionPort);
    }
  } else if (Implementation == kOneSwitch) {
    SetPortConfig(ComputeAllPortsWord(Config), kGroupAll);
  }
}

}  // namespace UsbPorts

using namespace UsbPorts;

extern "C" EFI_STATUS EFIAPI UsbPortOptionsMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  // Every step needs the port service; without it the board has no ports to manage.
  EFI_STATUS Status =
    gBS->LocateProtocol(&gZrUsbPortControlProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gPortControl));
  if (EFI_ERROR(Status)) {
    return EFI_UNSUPPORTED;
  }

  UINT8 Implementation = PcdGet8(PcdUsbPortImplementation);
  BOOLEAN AllDisabled = PcdGetBool(PcdAllUsbPortsDisabled);
  UpdateUsbPortImplementation(Implementation);

  ZR_EX_USB_PORT_CONFIG Config;
  if (ReadPortConfig(&Config)) {
    Zr::ByteView Bytes = Zr::BytesOf(Config);
    ApplyUsbPortConfig(Bytes);
    if (AllDisabled) {
      for (UINT8 Group : kGroupsOffWhenAllDisabled) {
        SetPortConfig(0, Group);
      }
    }
    ProgramChargingThreshold(ChargingThreshold(Bytes, AllDisabled));
  }

  if ((Implementation == kPerGroup) && !AllDisabled) {
    BuildUsbPortQuestions();
    EFI_EVENT Refresh = nullptr;
    VOID *Registration = nullptr;
    if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RefreshUsbPortStrings, nullptr, &Refresh))) {
      gBS->RegisterProtocolNotify(&gZrSetupStringsRefreshSignalGuid, Refresh, &Registration);
    }
  }

  Status = gPortControl->RegisterDeviceFilter(UsbDeviceFilter);

  mRestricted = ReadRestricted();
  UINT8 Mode = ApplyMode(mRestricted, AllDisabled);
  if (Mode != 0) {
    PcdSet8S(PcdUsbPortApplyMode, Mode);
  }
  return Status;
}
