/** @file
  USB port factory configuration in SMM: the entry, the "UCFG" SMI handler,
  the factory feature codes and the late apply.
**/

#include "UsbPortDisable.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/GpioPadAccessLib.h>
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/SettingProviderLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/FeatureCodeHandler.h>
#include <Protocol/SmmEndOfDxe.h>
#include <Protocol/SmmReadyToBoot.h>
#include <Protocol/VariableAccess.h>
}

namespace {

using namespace UsbConfig;

constexpr UINTN FlagsSize = 2;
constexpr UINT32 FlagsAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr EFI_STATUS_CODE_VALUE LateApplyCheckpoint = 0xF0F0852C;
CONST CHAR16 *FlagsName()
{
  return u"UsbPortsFactoryConfigFlags"_c16;
}

struct Module {
  EFI_HANDLE SmiHandle;
  UINT8 ApplyMode;
  PortLayout Layout;
  ZR_VARIABLE_ACCESS_PROTOCOL *Variables;
  UINT8 *FeatureFlags;  ///< Between Begin and End of a feature-code scan.
};

constinit Module gModule = {};

BOOLEAN OutsideSmram(UINT64 Address, UINT64 Size)
{
  return SmmIsBufferOutsideSmmValid(static_cast<EFI_PHYSICAL_ADDRESS>(Address), Size);
}

VOID ApplyAndClose()
{
  ApplyUsbPortDisable(gState, gModule.Layout);
  Release(gState);
  if (gModule.SmiHandle != nullptr) {
    gSmst->SmiHandlerUnRegister(Zr::Exchange<EFI_HANDLE>(gModule.SmiHandle, nullptr));
  }
}

EFI_STATUS EFIAPI UsbPortConfigSmiHandler(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if ((CommBuffer != nullptr) && (CommBufferSize != nullptr)) {
    UINTN Size = *CommBufferSize;  // read once
    Environment Env = {gModule.Layout, gModule.ApplyMode, OutsideSmram, ApplyAndClose};
    HandleMessage(gState, Env, CommBuffer, Size);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ReadFlags(UINT8 (&Flags)[FlagsSize])
{
  if ((gModule.Variables == nullptr) || (gModule.Variables->ReadVariable == nullptr)) {
    return EFI_NOT_FOUND;
  }
  ZR_VARIABLE_ACCESS_CONTEXT Context = {};
  UINTN Size = FlagsSize;
  EFI_STATUS Status =
    gModule.Variables->ReadVariable(&Context, MutableText(FlagsName()), &gZrFactoryConfigGuid, nullptr, &Size, Flags);
  return (!EFI_ERROR(Status) && (Size < FlagsSize)) ? EFI_BAD_BUFFER_SIZE : Status;
}

EFI_STATUS WriteFlags(UINT8 *Flags)
{
  if ((gModule.Variables == nullptr) || (gModule.Variables->WriteVariable == nullptr)) {
    return EFI_NOT_FOUND;
  }
  ZR_VARIABLE_ACCESS_CONTEXT Context = {ZR_ACCESS_FLAG_FACTORY_WRITE, 0, 0};
  return gModule.Variables->WriteVariable(&Context, MutableText(FlagsName()), &gZrFactoryConfigGuid, FlagsAttributes,
                                          FlagsSize, Flags);
}

EFI_STATUS EFIAPI UsbBeginFeatureCodes()
{
  Zr::PoolPtr<UINT8> Flags(gModule.FeatureFlags);
  gModule.FeatureFlags = nullptr;
  Flags = Zr::AllocateZeroed<UINT8>(FlagsSize);
  if (!Flags) {
    return EFI_OUT_OF_RESOURCES;
  }
  // The variable holds only the two code bytes, and a scan starts with both cleared.
  gModule.FeatureFlags = Flags.Release();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbCheckFeatureCode(CHAR16 *Code)
{
  if (gModule.FeatureFlags != nullptr) {
    if (FeatureCodeStartsWith(Code, u"bq"_c16)) {
      gModule.FeatureFlags[0] = 1;
    } else if (FeatureCodeStartsWith(Code, u"cg"_c16)) {
      gModule.FeatureFlags[1] = 1;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbEndFeatureCodes()
{
  Zr::PoolPtr<UINT8> Flags(Zr::Exchange<UINT8 *>(gModule.FeatureFlags, nullptr));
  return Flags ? WriteFlags(Flags.Get()) : EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnSmmReadyToBootApplyUsbConfig(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  REPORT_STATUS_CODE(EFI_PROGRESS_CODE, LateApplyCheckpoint);
  if (IsLoaded(gState)) {
    ApplyAndClose();
  }
  REPORT_STATUS_CODE(EFI_PROGRESS_CODE, LateApplyCheckpoint);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnSmmEndOfDxeUsbConfig(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  // The port options driver sets the mode during DXE; SMI handlers never call the DXE PCD service.
  gModule.ApplyMode = PcdGet8(PcdUsbPortApplyMode);
  if (gModule.ApplyMode == 2) {
    VOID *Registration = nullptr;
    return gSmst->SmmRegisterProtocolNotify(&gEdkiiSmmReadyToBootProtocolGuid, OnSmmReadyToBootApplyUsbConfig,
                                            &Registration);
  }
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI UsbFactoryConfigEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  gModule.Layout = (DetectPchSeries() == ZR_PCH_SERIES_H) ? PchHLayout : PchLpLayout;
  gModule.ApplyMode = PcdGet8(PcdUsbPortApplyMode);

  // Without its SMI handler the driver has nothing to do; it fails before anything of it is installed.
  EFI_STATUS Status = gSmst->SmiHandlerRegister(UsbPortConfigSmiHandler, &gZrUsbPortConfigSmmGuid, &gModule.SmiHandle);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  Zr::PoolPtr<ZR_FEATURE_CODE_HANDLER_PROTOCOL> Codes = Zr::AllocateZeroed<ZR_FEATURE_CODE_HANDLER_PROTOCOL>();
  if (Codes) {
    Codes->BeginFeatureCodes = UsbBeginFeatureCodes;
    Codes->CheckFeatureCode = UsbCheckFeatureCode;
    Codes->EndFeatureCodes = UsbEndFeatureCodes;
    EFI_HANDLE Handle = nullptr;
    if (!EFI_ERROR(gSmst->SmmInstallProtocolInterface(&Handle, &gZrFeatureCodeHandlerProtocolGuid, EFI_NATIVE_INTERFACE,
                                                      Codes.Get()))) {
      Codes.Release();
    }
  }

  gModule.Variables =
    Zr::LocateInterface<ZR_VARIABLE_ACCESS_PROTOCOL>(&gZrVariableAccessProtocolGuid, gSmst->SmmLocateProtocol);
  UINT8 Flags[FlagsSize] = {};
  Status = ReadFlags(Flags);
  if (Status == EFI_NOT_FOUND) {
    UINT8 Zero[FlagsSize] = {};
    WriteFlags(Zero);
  } else if (!EFI_ERROR(Status)) {
    gState.FactoryByte = Flags[0];
  }

  VOID *Registration = nullptr;
  gSmst->SmmRegisterProtocolNotify(&gEfiSmmEndOfDxeProtocolGuid, OnSmmEndOfDxeUsbConfig, &Registration);
  return EFI_SUCCESS;  // handlers are registered: the image must stay
}
