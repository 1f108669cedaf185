/** @file
  "Wake on USB" for the SMM configuration registry: the variable record at
  load, the setting and its handler table at ReadyToLock.
**/

#include "WakeOnUsbSetting.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/VariableRecordOps.h>
}

namespace {

using namespace WakeOnUsb;

struct Module {
  ZR_VARIABLE_REGISTRY_PROTOCOL *VariableRegistry;
  ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *FieldAccess;
  EFI_SMM_VARIABLE_PROTOCOL *Variables;
};

constinit Module gModule = {};

template <typename T>
T *LocateSmm(EFI_GUID *Guid)
{
  return Zr::LocateInterface<T>(Guid, gSmst->SmmLocateProtocol);
}

template <UINTN Slot>
EFI_STATUS EFIAPI RecordOp(UINT16 *Arg)
{
  return RunVariableRecordOp(gModule.VariableRegistry, &Record, Slot, Arg);
}

template <ZR_SETTING_SLOT Slot>
EFI_STATUS EFIAPI Handler(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  return RunSettingSlot(
    &Provider, Zr::LocateCached(gModule.FieldAccess, &gZrVariableFieldAccessProtocolGuid, gSmst->SmmLocateProtocol),
    Slot, Key, Obj, Context);
}

constinit ZR_SETTING_HANDLER_PROTOCOL HandlerTable = {Handler<ZrSettingSlotGet>, Handler<ZrSettingSlotSet>,
                                                      Handler<ZrSettingSlotReserved>, Handler<ZrSettingSlotGetRepset>,
                                                      Handler<ZrSettingSlotSetRepset>};

EFI_STATUS RegisterRecord()
{
  gModule.VariableRegistry = LocateSmm<ZR_VARIABLE_REGISTRY_PROTOCOL>(&gZrVariableRegistryProtocolGuid);
  constexpr ZR_VARIABLE_RECORD_OPS_PROTOCOL Slots = {{RecordOp<0>, RecordOp<1>, RecordOp<2>, RecordOp<3>, RecordOp<4>}};
  return RegisterVariableRecord(gModule.VariableRegistry, &Record, &Slots, gSmst->SmmInstallProtocolInterface);
}

EFI_STATUS EFIAPI WakeOnUsbReadyToLock(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  Zr::SettingCheckpoint Checkpoint(0x512, &gZrWakeOnUsbSettingHandlerProtocolGuid);
  Zr::LocateCached(gModule.Variables, &gEfiSmmVariableProtocolGuid, gSmst->SmmLocateProtocol);
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = 0;
  EFI_STATUS Status = (gModule.Variables == nullptr)
                        ? EFI_NOT_FOUND
                        : ReadVariableAlloc(gModule.Variables->SmmGetVariable, Record.VariableName, Record.VendorGuid,
                                            Record.DefaultSize, Data.VoidSlot(), &Size);
  if (!EFI_ERROR(Status) && IsOffered(Zr::ByteView(Data.Get(), Size), PcdGetBool(PcdAllUsbPortsDisabled))) {
    auto *Registry = LocateSmm<ZR_SETTING_REGISTRY_PROTOCOL>(&gZrSettingRegistryProtocolGuid);
    Status = RegisterPresentSettings(Registry, &Descriptor, &Values, 1, FALSE);
    if (!EFI_ERROR(Status)) {
      EFI_HANDLE Handle = nullptr;
      Status = gSmst->SmmInstallProtocolInterface(&Handle, &gZrWakeOnUsbSettingHandlerProtocolGuid,
                                                  EFI_NATIVE_INTERFACE, &HandlerTable);
    }
  }
  return Status;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI WakeOnUsbEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  VOID *Registration = nullptr;
  EFI_STATUS Status =
    gSmst->SmmRegisterProtocolNotify(&gEfiSmmReadyToLockProtocolGuid, WakeOnUsbReadyToLock, &Registration);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The image must stay loaded once its notification is registered, or SMM would call freed code;
  // a missing registry only means the record is absent.
  RegisterRecord();
  return EFI_SUCCESS;
}
