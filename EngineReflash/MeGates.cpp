/** @file
  The ME status captured at every boot, and the gates that decide whether an
  ME update may run: ME enabled in setup, no descriptor override, the BIOS
  rollback rule, and the ME's local-update rule.
**/

#include "EngineReflash.h"
#include "MeUpdateClient.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace EngineReflash {

namespace {

constexpr UINTN kMeConfig = 0xF00B0000;  // 00:16.0 in ECAM
constexpr UINTN kHfsts1 = kMeConfig + 0x40;
constexpr UINTN kHfsts2 = kMeConfig + 0x48;
constexpr UINTN kSpiConfig = 0xF00FD000;  // 00:1F.5
constexpr UINT16 kDescriptorOverrideStrap = BIT13;
constexpr UINTN kMeOptionsSize = 59;
constexpr UINTN kMeEnabledByte = 9;
constexpr UINTN kPlatformFeatureEventLog = 2;

template <UINTN N>
BOOLEAN ReadVariable(CONST CHAR16 *Name, UINT8 (&Data)[N], UINTN *Size = nullptr)
{
  UINTN Got = N;
  if (EFI_ERROR(gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Got, Data))) {
    return FALSE;
  }
  if (Size != nullptr) {
    *Size = Got;
  }
  return TRUE;
}

}  // namespace

VOID CaptureMeStatus()
{
  if (MmioRead32(kMeConfig) == 0xFFFFFFFF) {
    PcdSet8S(PcdMeState, 0xFF);
    return;
  }
  UINT32 Hfsts1 = MmioRead32(kHfsts1);
  UINT32 Hfsts2 = MmioRead32(kHfsts2);
  PcdSet8S(PcdMeState, static_cast<UINT8>(Hfsts1 & 0xF));
  PcdSet8S(PcdMeOperationMode, static_cast<UINT8>((Hfsts1 >> 16) & 0xF));
  PcdSetBoolS(PcdMeStatusBit4, (Hfsts1 & BIT4) != 0);
  PcdSetBoolS(PcdMeStatus2Bit6, (Hfsts2 & BIT6) != 0);
}

BOOLEAN IsMeEnabled()
{
  UINT8 Options[kMeOptionsSize + 1] = {};
  UINTN Size = 0;
  if (!ReadVariable(u"MeOptions"_c16, Options, &Size) || (Size != kMeOptionsSize)) {
    return TRUE;
  }
  return Options[kMeEnabledByte] != 0;
}

BOOLEAN IsDescriptorOverrideActive()
{
  UINTN Bar = MmioRead32(kSpiConfig + 0x10) & 0xFFFFF000;
  if ((Bar == 0) || (Bar == 0xFFFFF000)) {
    return FALSE;  // no SPI controller to ask
  }
  return (MmioRead16(Bar + 4) & kDescriptorOverrideStrap) == 0;
}

BOOLEAN IsRollbackAllowed()
{
  UINT8 Ostrel[6] = {}, Rollback[1] = {};
  if (!ReadVariable(u"ZR_OstrelSetup"_c16, Ostrel) || !ReadVariable(u"BiosRollback"_c16, Rollback) ||
      ((Rollback[0] == 0) && (Ostrel[2] == 0))) {
    return TRUE;
  }
  // The gate runs before an update prepares its context: ask the manager itself.
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  EFI_GUID System = {};
  CopyMem(&System, PcdGetPtr(PcdSystemFirmwareImageGuid), sizeof System);
  UINT32 VersionA = 0, VersionB = 0, Current = 0;
  if ((Manager == nullptr) || EFI_ERROR(Manager->GetVersionInfo(&System, &VersionA, &VersionB, &Current)) ||
      (VersionA == Current)) {
    return TRUE;
  }
  if (IsPlatformFeatureSupported(kPlatformFeatureEventLog) && (Ostrel[2] == 1)) {
    return FALSE;
  }
  UINT8 Lowest[6] = {};
  if (!ReadVariable(u"BiosFeatureMajorMinorVersion"_c16, Lowest)) {
    return TRUE;
  }
  UINT16 Major = static_cast<UINT16>(Lowest[0] | Lowest[1] << 8);
  UINT16 Minor = static_cast<UINT16>(Lowest[2] | Lowest[3] << 8);
  UINT16 Third = static_cast<UINT16>(Lowest[4] | Lowest[5] << 8);
  // Each field on its own, as the platform states the rule.
  return ((VersionA >> 24) >= Major) && (((VersionA >> 16) & 0xFF) >= Minor) && (((VersionA >> 8) & 0xFF) >= Third);
}

VOID SetLocalUpdateRule(UINT8 Enable)
{
  UINT8 State = PcdGet8(PcdMeState);
  if (!IsMeEnabled() || IsDescriptorOverrideActive() || ((State != kMeStateNormal) && (State != kMeStateRecovery))) {
    return;
  }
  UINT32 Rule = 0;
  if (MeClient::GetLocalUpdateRule(&Rule) != MeClient::kOk) {
    return;
  }
  if (InManufacturingMode()) {
    if (Rule == 0) {
      MeClient::SetLocalUpdateRuleValue(1);
    }
    return;
  }
  if (Rule != Enable) {
    MeClient::SetLocalUpdateRuleValue(Enable);
  }
}

}  // namespace EngineReflash
