/** @file
  Software-SMI, Sx and power-button dispatch on the board. Every SMI passes
  the root handler, which reads the APM command port: a registered software
  SMI value runs its handler; a trap value runs the Sx-entry or power-button
  handlers, as the chipset's sleep trap would.
**/

#include "SmmPlatform.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmPowerButtonDispatch2.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmSxDispatch2.h>
}

namespace SmmPlatform {
namespace {

constexpr UINT16 ApmCommandPort = 0xB2;
constexpr UINT16 ApmDataPort = 0xB3;
constexpr UINTN MaxHandlers = 32;
constexpr UINTN AnySwValue = MAX_UINTN;
// Values handed out to callers that let the dispatcher choose.
constexpr UINTN FirstFreeSwValue = 0x60;
constexpr UINTN LastFreeSwValue = 0x7F;

enum Kind : UINT8 { KindFree = 0, KindSw, KindSx, KindPowerButton };

struct Registration {
  Kind Type;
  EFI_SMM_HANDLER_ENTRY_POINT2 Function;
  UINTN SwValue;
  EFI_SLEEP_TYPE SleepType;
  EFI_SLEEP_PHASE Phase;
};

constinit Registration gHandlers[MaxHandlers] = {};

EFI_STATUS Add(const Registration &Entry, EFI_HANDLE *Handle)
{
  if ((Entry.Function == nullptr) || (Handle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  for (Registration &Slot : gHandlers) {
    if (Slot.Type == KindFree) {
      Slot = Entry;
      *Handle = &Slot;
      return EFI_SUCCESS;
    }
  }
  return EFI_OUT_OF_RESOURCES;
}

EFI_STATUS Remove(EFI_HANDLE Handle)
{
  for (Registration &Slot : gHandlers) {
    if ((&Slot == Handle) && (Slot.Type != KindFree)) {
      Slot = {};
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

BOOLEAN SwValueTaken(UINTN Value)
{
  for (const Registration &Slot : gHandlers) {
    if ((Slot.Type == KindSw) && (Slot.SwValue == Value)) {
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS EFIAPI SwRegister(CONST EFI_SMM_SW_DISPATCH2_PROTOCOL *, EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                             EFI_SMM_SW_REGISTER_CONTEXT *Context, EFI_HANDLE *Handle)
{
  if ((Context != nullptr) && (Context->SwSmiInputValue == AnySwValue)) {
    // The caller leaves the value to the dispatcher and reads it back.
    for (UINTN Value = FirstFreeSwValue; (Value <= LastFreeSwValue) && (Context->SwSmiInputValue == AnySwValue);
         Value++) {
      if (!SwValueTaken(Value)) {
        Context->SwSmiInputValue = Value;
      }
    }
  }
  if ((Context == nullptr) || (Context->SwSmiInputValue > 0xFF)) {
    return EFI_INVALID_PARAMETER;
  }
  if (SwValueTaken(Context->SwSmiInputValue)) {
    return EFI_INVALID_PARAMETER;  // one handler a value
  }
  return Add({KindSw, Function, Context->SwSmiInputValue, SxS0, SxEntry}, Handle);
}

EFI_STATUS EFIAPI SwUnRegister(CONST EFI_SMM_SW_DISPATCH2_PROTOCOL *, EFI_HANDLE Handle)
{
  return Remove(Handle);
}

EFI_STATUS EFIAPI SxRegister(CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *, EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                             CONST EFI_SMM_SX_REGISTER_CONTEXT *Context, EFI_HANDLE *Handle)
{
  if ((Context == nullptr) || (Context->Type >= EfiMaximumSleepType) || (Context->Phase >= EfiMaximumPhase)) {
    return EFI_INVALID_PARAMETER;
  }
  return Add({KindSx, Function, 0, Context->Type, Context->Phase}, Handle);
}

EFI_STATUS EFIAPI SxUnRegister(CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *, EFI_HANDLE Handle)
{
  return Remove(Handle);
}

EFI_STATUS EFIAPI PowerButtonRegister(CONST EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *,
                                      EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                                      EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT *Context, EFI_HANDLE *Handle)
{
  if ((Context == nullptr) || (Context->Phase != EfiPowerButtonEntry)) {
    return EFI_INVALID_PARAMETER;
  }
  return Add({KindPowerButton, Function, 0, SxS0, SxEntry}, Handle);
}

EFI_STATUS EFIAPI PowerButtonUnRegister(CONST EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *, EFI_HANDLE Handle)
{
  return Remove(Handle);
}

constinit EFI_SMM_SW_DISPATCH2_PROTOCOL gSw = {SwRegister, SwUnRegister, 0xFF};
constinit EFI_SMM_SX_DISPATCH2_PROTOCOL gSx = {SxRegister, SxUnRegister};
constinit EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL gPowerButton = {PowerButtonRegister, PowerButtonUnRegister};

VOID RunSx(EFI_SLEEP_TYPE Type)
{
  EFI_SMM_SX_REGISTER_CONTEXT Context = {Type, SxEntry};
  for (Registration &Slot : gHandlers) {
    if ((Slot.Type == KindSx) && (Slot.SleepType == Type) && (Slot.Phase == SxEntry)) {
      Slot.Function(&Slot, &Context, nullptr, nullptr);
    }
  }
  DEBUG((DEBUG_INFO, "ZR-SMM sx-entry type=%d done\n", Type));
}

EFI_STATUS EFIAPI RootHandler(EFI_HANDLE, CONST VOID *, VOID *, UINTN *)
{
  UINT8 Command = IoRead8(ApmCommandPort);
  switch (Command) {
  case TrapS3: RunSx(SxS3); return EFI_SUCCESS;
  case TrapS4: RunSx(SxS4); return EFI_SUCCESS;
  case TrapS5: RunSx(SxS5); return EFI_SUCCESS;
  case TrapPowerButton: {
    EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT Context = {EfiPowerButtonEntry};
    for (Registration &Slot : gHandlers) {
      if (Slot.Type == KindPowerButton) {
        Slot.Function(&Slot, &Context, nullptr, nullptr);
      }
    }
    DEBUG((DEBUG_INFO, "ZR-SMM power-button done\n"));
    return EFI_SUCCESS;
  }
  default: break;
  }
  for (Registration &Slot : gHandlers) {
    if ((Slot.Type == KindSw) && (Slot.SwValue == Command)) {
      EFI_SMM_SW_CONTEXT Context = {gSmst->CurrentlyExecutingCpu, Command, IoRead8(ApmDataPort)};
      UINTN Size = sizeof(Context);
      EFI_STATUS Status = Slot.Function(&Slot, nullptr, &Context, &Size);
      DEBUG((DEBUG_INFO, "ZR-SMM sw-smi 0x%02x status=%r\n", Command, Status));
      return EFI_SUCCESS;
    }
  }
  return EFI_WARN_INTERRUPT_SOURCE_PENDING;
}

}  // namespace

EFI_STATUS InstallDispatchers()
{
  EFI_HANDLE Root = nullptr;
  EFI_STATUS Status = gSmst->SmiHandlerRegister(RootHandler, nullptr, &Root);
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(Status)) {
    Status = gSmst->SmmInstallProtocolInterface(&Handle, &gEfiSmmSwDispatch2ProtocolGuid, EFI_NATIVE_INTERFACE, &gSw);
  }
  if (!EFI_ERROR(Status)) {
    Status = gSmst->SmmInstallProtocolInterface(&Handle, &gEfiSmmSxDispatch2ProtocolGuid, EFI_NATIVE_INTERFACE, &gSx);
  }
  if (!EFI_ERROR(Status)) {
    Status = gSmst->SmmInstallProtocolInterface(&Handle, &gEfiSmmPowerButtonDispatch2ProtocolGuid, EFI_NATIVE_INTERFACE,
                                                &gPowerButton);
  }
  return Status;
}

}  // namespace SmmPlatform
