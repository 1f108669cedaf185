/** @file
  Keyboard-controller power management in SMM: ACPI mode switches, sleep
  entry and the power button. The rules and the EC access are elsewhere.
**/

#include "AcpiModeAreas.h"
#include "KbcEcAccess.h"
#include "SleepEntryRules.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/GpioPadAccessLib.h>
#include <Library/IoLib.h>
#include <Library/PciLib.h>
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/SettingProviderLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Protocol/AcpiDataAreas.h>
#include <Protocol/AcpiEnableHook.h>
#include <Protocol/PlatformDataArea.h>
#include <Protocol/SmmPowerButtonDispatch2.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmSxDispatch2.h>
#include <Protocol/SmmVariable.h>
}

namespace {

using namespace Kbc;

constexpr UINT16 PmBase = 0x1800;
constexpr UINT16 Pm1Sts = PmBase + 0x00;
constexpr UINT16 Pm1En = PmBase + 0x02;
constexpr UINT16 Pm1Cnt = PmBase + 0x04;
constexpr UINT16 SmiEn = PmBase + 0x30;
constexpr UINT16 SmiSts = PmBase + 0x34;
constexpr UINT16 PmReg38 = PmBase + 0x38;
constexpr UINT16 Gpe0Sts = PmBase + 0x6C;
constexpr UINT32 Gpe0Sts18 = BIT18;
constexpr UINT16 Gpe0En = PmBase + 0x7C;
constexpr UINT32 SciEn = BIT0;
constexpr UINT32 SlpEn = BIT13;
constexpr UINT32 SlpTypS5 = 7u << 10;
constexpr UINT32 AcpiSmiSources = 0x00020048;

constexpr UINT8 EcAcpiModeRegister = 0x82;
constexpr UINT8 EcAcpiModeBit = BIT2;
constexpr UINT8 SleepDoneBit = BIT6;
constexpr UINTN SleepDonePolls = 16383;

constexpr UINTN SwSmiAcpiEnable = 0xF0;
constexpr UINTN SwSmiAcpiDisable = 0xF1;
constexpr UINTN PlatformDataWlanWake = 202;

// PCI functions and registers ACPI enable touches.
constexpr UINTN LpcSmiControl = PCI_LIB_ADDRESS(0, 31, 0, 0x94);
constexpr UINT32 LpcSmiControlKeep = 0xFFFFFFD0;
constexpr UINTN SmbusBase = PCI_LIB_ADDRESS(0, 31, 4, 0x20);
constexpr UINTN GraphicsVendor = PCI_LIB_ADDRESS(0, 2, 0, 0x00);
constexpr UINTN XhciBarLow = PCI_LIB_ADDRESS(0, 20, 0, 0x10);
constexpr UINTN XhciBarHigh = PCI_LIB_ADDRESS(0, 20, 0, 0x14);
constexpr UINT8 SmbusClearAll = 0xFF;

// The legacy video ROM: the word at +0x18 locates its PCI data structure, which starts with the ids.
constexpr UINTN VideoRomBase = 0xC0000;
constexpr UINTN VideoRomPcirPointer = VideoRomBase + 0x18;
constexpr UINTN VideoRomPcirIds = VideoRomBase + 0x04;

constexpr UINT8 CmosAcpiIndexPort = 0x74;
constexpr UINT8 CmosAcpiDataPort = 0x75;
constexpr UINT8 CmosAcpiIndex = 0x0D;
constexpr UINT32 PadStateGroup = 11;
constexpr UINT32 PadStatePad = 1;
constexpr UINT32 PmcIpcAcpiEnable[4] = {1, 1, 0, 0};

struct Module {
  BOOLEAN GpeBit15;
  BOOLEAN SleepWakeFlag;
  UINT8 KbcPwrMgmt[8];
  BOOLEAN KbcPwrMgmtRead;
  UINT8 KbcBootOptionConfig[8];
  BOOLEAN KbcBootOptionConfigRead;
  UINT8 *PlatformData;
  ZR_DISPLAY_DATA_AREA *Display;
  ZR_CHIPSET_DATA_AREA *Chipset;
  ZR_SYSTEM_DATA_AREA *System;
  ZR_GPE_STATUS_DATA_AREA *GpeStatus;
  EFI_SMM_VARIABLE_PROTOCOL *Variables;
};

constinit Module gModule = {};

UINT32 PostCodeWithHalt(UINT32 Code)
{
  IoWrite16(0x80, static_cast<UINT16>(Code));
  UINT32 Halt =
    CmosRead(0x48) | (CmosRead(0x49) << 8) | (CmosRead(0x4A) << 16) | (static_cast<UINT32>(CmosRead(0x4B)) << 24);
  volatile BOOLEAN Waiting = (Code == Halt);
  while (Waiting) {
    CpuPause();  // a debugger clears Waiting
  }
  return Code;
}

VOID LocateEc()
{
  Zr::LocateCached(gEc, &gZrEcAccessProtocolGuid, gSmst->SmmLocateProtocol);
}

/// A variable owned for the length of one sleep entry; empty when unreadable or short.
Zr::VariableCopy Read(CONST CHAR16 *Name, UINTN MinimumSize)
{
  return Zr::ReadVariableCopy((gModule.Variables == nullptr) ? nullptr : gModule.Variables->SmmGetVariable, Name,
                              &gZrSetupVariableGuid, MinimumSize);
}

VOID ClearAllGpioSmiStatus()
{
  UINT32 Count = 0;
  CONST ZR_GPIO_GROUP_ENTRY *Groups = GetGpioGroupTable(&Count);
  for (UINT32 Group = 0; (Groups != nullptr) && (Group < Count); Group++) {
    CONST ZR_GPIO_GROUP_ENTRY &Row = Groups[Group];
    if ((Row.GpiSmiSts == ZR_GPIO_NO_REGISTER) || (Row.PadCount == 0)) {
      continue;
    }
    for (UINT32 Dw = 0; Dw <= (Row.PadCount - 1u) / 32; Dw++) {
      MmioWrite32(ZR_PCH_PCR_ADDRESS(Row.Community, Row.GpiSmiSts + 4 * Dw), 0xFFFFFFFF);  // write-one-to-clear
    }
  }
}

VOID PrepareEcForSleep(UINT8 SleepType)
{
  Zr::VariableCopy PlatformSupport = Read(u"PlatformSupport"_c16, 7);
  Zr::VariableCopy WirelessDevs;
  Zr::VariableCopy DeepS3;
  if (PlatformSupport.Data) {
    WirelessDevs = Read(u"WirelessDevs"_c16, 11);
    DeepS3 = Read(u"DeepS3"_c16, 1);
  }
  Zr::VariableCopy DevId = Read(u"WirelessDev_ID"_c16, 38);
  Zr::VariableCopy Implemented = Read(u"MiscConDevOptionsImplemented"_c16, 1);
  Zr::VariableCopy Builtin = Read(u"MiscBuiltinConDevOptions"_c16, 4);
  Zr::VariableCopy SysInfo = Read(u"MiscConDevSysInfoOptions"_c16, 1);

  LocateEc();
  if ((gEc != nullptr) && (gEc->PrepareForSleep != nullptr)) {
    UINT8 Scratch = 0;
    gEc->PrepareForSleep(&Scratch);
  }

  UINT8 Read[4] = {};
  CONST UINT8 Registers[4] = {RegWa, RegWb, RegWc, RegWd};
  for (UINTN Index = 0; Index < 4; Index++) {
    EcReadRegister(Registers[Index], &Read[Index]);
  }
  if (SleepType == SleepS3) {
    IoWrite8(0x225, 0x0C);
  }

  SleepInputs In = {SleepType,
                    PlatformSupport.View(),
                    WirelessDevs.View(),
                    DeepS3.View(),
                    DevId.View(),
                    gModule.KbcPwrMgmtRead ? Zr::ByteView(gModule.KbcPwrMgmt) : Zr::ByteView(),
                    gModule.KbcBootOptionConfigRead ? Zr::ByteView(gModule.KbcBootOptionConfig) : Zr::ByteView(),
                    Implemented.View(),
                    Builtin.View(),
                    SysInfo.View(),
                    (gModule.Chipset != nullptr) && (gModule.Chipset->EcSleepFlag == 1),
                    gModule.SleepWakeFlag,
                    (gModule.PlatformData != nullptr) && (gModule.PlatformData[PlatformDataWlanWake] == 1)};
  SleepOutputs Out = {Read[0], Read[1], Read[2], Read[3]};
  ApplySleepRules(In, Out);
  gModule.SleepWakeFlag = FALSE;

  SetWakePme(Out.Wake);
  if (Out.Wake) {
    IoWrite32(Gpe0Sts, 0x2000);
    IoOr32(Gpe0En, 0x2000);
    IoWrite32(Gpe0Sts, 0x800);
    IoOr32(Gpe0En, 0x800);
  }
  if (Out.SetPad18) {
    SetGpioPadOutput(GpioPadId(1, 18), Out.Pad18);
  }
  SetGpioPadOutput(GpioPadId(1, 3), Out.Pad3);

  CONST UINT8 Values[4] = {Out.Wa, Out.Wb, Out.Wc, Out.Wd};
  for (UINTN Index = 0; Index < 4; Index++) {
    if (Values[Index] != Read[Index]) {
      EcWriteRegister(Registers[Index], Values[Index]);
    }
  }
  EcWriteRegister(RegDeepS3A, Out.DeepS3Value);
  EcWriteRegister(RegDeepS3B, Out.DeepS3Value);
  EcCommand(SleepType, nullptr, nullptr);

  for (UINTN Poll = 0; Poll < SleepDonePolls; Poll++) {
    MicroSecondDelay(1000);
    UINT8 Status = 0;
    if (!EFI_ERROR(ReadEcMailbox(MailboxStatus, &Status)) && ((Status & SleepDoneBit) != 0)) {
      break;
    }
  }
}

EFI_STATUS EnableGpeBit15()
{
  if (!gModule.GpeBit15) {
    return EFI_UNSUPPORTED;
  }
  IoOr16(Gpe0En, BIT15);
  return EFI_SUCCESS;
}

/// The display area's part of ACPI enable, when the integrated graphics answers.
VOID UpdateDisplayArea()
{
  if ((gModule.Display == nullptr) || (PciRead16(GraphicsVendor) == 0xFFFF)) {
    return;
  }
  UINT16 Pcir = MmioRead16(VideoRomPcirPointer);
  UINT16 Vendor = MmioRead16(VideoRomPcirIds + Pcir);
  UINT16 Device = MmioRead16(VideoRomPcirIds + Pcir + 2);
  FillDisplayArea(*gModule.Display, IsListedVideoRom(Vendor, Device));
}

EFI_STATUS EFIAPI AcpiEnableSmi(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  REPORT_STATUS_CODE(EFI_PROGRESS_CODE, 0xF0F000F0);
  VOID *Hook = nullptr;
  if (!EFI_ERROR(gSmst->SmmLocateProtocol(&gZrAcpiEnableHookProtocolGuid, nullptr, &Hook)) &&
      (static_cast<ZR_ACPI_ENABLE_HOOK_PROTOCOL *>(Hook)->BeforeAcpiEnable != nullptr)) {
    static_cast<ZR_ACPI_ENABLE_HOOK_PROTOCOL *>(Hook)->BeforeAcpiEnable();
  }
  IoWrite16(0x80, 0);
  IoAnd32(SmiEn, ~AcpiSmiSources);
  IoOr32(SmiSts, AcpiSmiSources);  // write-one-to-clear
  PciAnd32(LpcSmiControl, LpcSmiControlKeep);
  IoWrite16(Pm1En, 0x0100);
  IoWrite16(Pm1Sts, 0xFEFF);
  IoWrite8(CmosAcpiIndexPort, CmosAcpiIndex);
  IoWrite8(CmosAcpiDataPort, 0);
  IoOr32(Pm1Cnt, SciEn);
  IoWrite8(static_cast<UINT16>(PciRead16(SmbusBase) & ~1u), SmbusClearAll);

  UpdateDisplayArea();
  if (gModule.Chipset != nullptr) {
    gModule.Chipset->XhciBar = XhciBarForArea(PciRead32(XhciBarLow), PciRead32(XhciBarHigh));
  }
  if (gModule.Display != nullptr) {
    gModule.Display->AcpiEnabled = 1;
  }
  if (gModule.System != nullptr) {
    UINT8 Input = 0;
    GetGpioInputValue(GpioPadId(PadStateGroup, PadStatePad), &Input);
    gModule.System->PadState = (Input != 0) ? 1 : 0;
  }
  LocateEc();
  UINT8 Mode = 0;
  EFI_STATUS Status = EcReadRegister(EcAcpiModeRegister, &Mode);
  if (!EFI_ERROR(Status)) {
    Status = EcWriteRegister(EcAcpiModeRegister, static_cast<UINT8>(Mode | EcAcpiModeBit));
  }
  if (gModule.GpeStatus != nullptr) {
    gModule.GpeStatus->Gpe18Status = ((IoRead32(Gpe0Sts) & Gpe0Sts18) != 0) ? 1 : 0;
  }
  IoAnd32(PmReg38, ~2u);
  if ((gModule.System != nullptr) && (gModule.System->PmcIpcRequest == 1)) {
    Status = PmcIpcCommand(PmcIpcAcpiEnable);
  }
  REPORT_STATUS_CODE(EFI_PROGRESS_CODE, 0xF0F00000);
  return Status;
}

EFI_STATUS EFIAPI AcpiDisableSmi(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  IoAnd32(Pm1Cnt, ~SciEn);
  LocateEc();
  UINT8 Mode = 0;
  EFI_STATUS Status = EcReadRegister(EcAcpiModeRegister, &Mode);
  return EFI_ERROR(Status) ? Status : EcWriteRegister(EcAcpiModeRegister, static_cast<UINT8>(Mode & ~EcAcpiModeBit));
}

EFI_STATUS EFIAPI OnS3Entry(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  REPORT_STATUS_CODE(EFI_PROGRESS_CODE, 0x03078000);
  PostCodeWithHalt(0xB503);
  gModule.SleepWakeFlag = TRUE;
  PrepareEcForSleep(SleepS3);
  EnableGpeBit15();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnS4Entry(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  ClearAllGpioSmiStatus();
  gModule.SleepWakeFlag = TRUE;
  PrepareEcForSleep(SleepS4S5);
  EnableGpeBit15();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnS5Entry(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  IoOr32(Gpe0En, 0x2000);
  ClearAllGpioSmiStatus();
  gModule.SleepWakeFlag = FALSE;
  PrepareEcForSleep(SleepS4S5);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PowerButtonToS5(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  IoWrite16(Pm1Sts, 0x0100);
  IoWrite32(Pm1Cnt, (IoRead32(Pm1Cnt) & ~SlpEn) | SlpTypS5);
  IoOr32(Pm1Cnt, SlpEn);
  return EFI_SUCCESS;
}

template <typename T>
T *LocateSmm(EFI_GUID *Guid)
{
  return Zr::LocateInterface<T>(Guid, gSmst->SmmLocateProtocol);
}

/// A data area published in boot services; NULL when its platform component is absent.
template <typename T>
T *LocateArea(EFI_GUID *Guid)
{
  return Zr::LocateInterface<T>(Guid, gBS->LocateProtocol);
}

VOID ReadKbcVariable(CONST CHAR16 *Name, UINT8 (&Data)[8], BOOLEAN *WasRead)
{
  UINTN Size = sizeof(Data);
  EFI_STATUS Status =
    (gModule.Variables == nullptr)
      ? EFI_NOT_FOUND
      : gModule.Variables->SmmGetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Size, Data);
  *WasRead = !EFI_ERROR(Status) && (Size == sizeof(Data));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI KbcSettingsEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  PostCodeWithHalt(0x8600);
  gModule.GpeBit15 = PcdGetBool(PcdEnableGpeBit15);

  gModule.PlatformData = LocateArea<UINT8>(&gZrPlatformDataAreaProtocolGuid);
  gModule.Display = LocateArea<ZR_DISPLAY_DATA_AREA>(&gZrDisplayDataAreaProtocolGuid);
  gModule.Chipset = LocateArea<ZR_CHIPSET_DATA_AREA>(&gZrChipsetDataAreaProtocolGuid);
  gModule.System = LocateArea<ZR_SYSTEM_DATA_AREA>(&gZrSystemDataAreaProtocolGuid);
  gModule.GpeStatus = LocateArea<ZR_GPE_STATUS_DATA_AREA>(&gZrGpeStatusDataAreaProtocolGuid);
  gModule.Variables = LocateSmm<EFI_SMM_VARIABLE_PROTOCOL>(&gEfiSmmVariableProtocolGuid);
  ReadKbcVariable(u"MiscMobileKBCPwrMgmt"_c16, gModule.KbcPwrMgmt, &gModule.KbcPwrMgmtRead);
  ReadKbcVariable(u"MiscMobileKBCBootOptionConfig"_c16, gModule.KbcBootOptionConfig, &gModule.KbcBootOptionConfigRead);

  IoWrite16(Pm1Sts, static_cast<UINT16>(IoRead16(Pm1Sts) | BIT10));

  // The Sx dispatcher is required; look for it before registering anything, so that a failed
  // load leaves no handler pointing into the unloaded image.
  EFI_SMM_SX_DISPATCH2_PROTOCOL *Sx = nullptr;
  EFI_STATUS Status =
    gSmst->SmmLocateProtocol(&gEfiSmmSxDispatch2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Sx));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HANDLE Handle = nullptr;
  auto *PowerButton = LocateSmm<EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL>(&gEfiSmmPowerButtonDispatch2ProtocolGuid);
  if (PowerButton != nullptr) {
    EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT Context = {EfiPowerButtonEntry};
    PowerButton->Register(PowerButton, PowerButtonToS5, &Context, &Handle);
  }
  auto *Sw = LocateSmm<EFI_SMM_SW_DISPATCH2_PROTOCOL>(&gEfiSmmSwDispatch2ProtocolGuid);
  if (Sw != nullptr) {
    EFI_SMM_SW_REGISTER_CONTEXT Enable = {SwSmiAcpiEnable};
    EFI_SMM_SW_REGISTER_CONTEXT Disable = {SwSmiAcpiDisable};
    Sw->Register(Sw, AcpiEnableSmi, &Enable, &Handle);
    Sw->Register(Sw, AcpiDisableSmi, &Disable, &Handle);
  }
  EFI_SMM_SX_REGISTER_CONTEXT S3 = {SxS3, SxEntry};
  EFI_SMM_SX_REGISTER_CONTEXT S4 = {SxS4, SxEntry};
  EFI_SMM_SX_REGISTER_CONTEXT S5 = {SxS5, SxEntry};
  Sx->Register(Sx, OnS3Entry, &S3, &Handle);
  Sx->Register(Sx, OnS4Entry, &S4, &Handle);
  Sx->Register(Sx, OnS5Entry, &S5, &Handle);

  PostCodeWithHalt(0x867F);
  return EFI_SUCCESS;
}
