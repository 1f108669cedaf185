/** @file
  The lid pollers' common steps: the shared 50 ms timer, the lid state for
  the integrated GOP, the current output, the kept 1024 x 768 picture, the
  wait for a display and the lookups of a controller's driver and child.
  What differs per vendor lies in LidSwitchIntel, LidSwitchAmd and
  LidSwitchNvidia, and in LegacyVideoSwitch for a legacy boot.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/EcRegister.h>
#include <Protocol/EdidActive.h>
#include <Protocol/EdidDiscovered.h>
}

namespace Display {
namespace {

constexpr UINT64 kPollPeriod = 500000;  // 50 ms in 100 ns units
constexpr UINTN kWaitStepUs = 100000;
constexpr UINT32 kLidChanged = 0xF0F0E000;
constexpr UINT32 kWaitBegins = 0xF0F0E006;
constexpr UINT32 kWaitLidOpen = 0xF0F0E007;
constexpr UINT32 kWaitLidChanged = 0xF0F0E008;
constexpr UINT32 kWaitEnds = 0xF0F0E009;
constexpr UINT32 kTrace = 0xF0F00000;

constinit EFI_EVENT mTimer = nullptr;

}  // namespace

EFI_EVENT &LidTimer()
{
  return mTimer;
}

VOID CancelLidTimer()
{
  if (mTimer != nullptr) {
    gBS->SetTimer(mTimer, TimerCancel, 0);
  }
}

VOID RearmLidTimer()
{
  if (mTimer != nullptr) {
    gBS->SetTimer(mTimer, TimerPeriodic, kPollPeriod);
  }
}

VOID StartLidTimer(EFI_EVENT_NOTIFY Tick, EFI_HANDLE Controller)
{
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Tick, Controller, &Event))) {
    mTimer = Event;
    RearmLidTimer();
  }
}

VOID WriteLidClosedState(UINT8 Closed)
{
  gRT->SetVariable(MutableText(u"LidClosedState"_c16), &gZrLidStateVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                   sizeof(Closed), &Closed);
}

VOID DeleteLidClosedState()
{
  gRT->SetVariable(MutableText(u"LidClosedState"_c16), &gZrLidStateVariableGuid, 0, 0, nullptr);
}

VOID ListOutputs(EFI_GUID *Protocol, OutputList &List)
{
  List.Count = 0;
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, Protocol, nullptr, &Count, &Handles))) {
    return;
  }
  for (UINTN Index = 0; (Index < Count) && (List.Count < Zr::CountOf(List.Handles)); Index++) {
    List.Handles[List.Count] = Handles[Index];
    List.HasAdr[List.Count] = LastAdrOf(PathBytes(DevicePathOf(Handles[Index])), &List.Adr[List.Count]);
    List.Count++;
  }
  FreePool(Handles);
}

BOOLEAN FindCurrentOutput(CurrentOutput &Current)
{
  OutputList Active = {};
  ListOutputs(&gEfiEdidActiveProtocolGuid, Active);
  for (UINTN Index = 0; Index < Active.Count; Index++) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
    if ((DevicePathOf(Active.Handles[Index]) == nullptr) ||
        EFI_ERROR(gBS->HandleProtocol(Active.Handles[Index], &gEfiGraphicsOutputProtocolGuid,
                                      reinterpret_cast<VOID **>(&Gop)))) {
      continue;
    }
    Current.Handle = Active.Handles[Index];
    Current.Gop = Gop;
    Current.Adr = Active.HasAdr[Index] ? Active.Adr[Index] : 0;
    return TRUE;
  }
  return FALSE;
}

EFI_GRAPHICS_OUTPUT_PROTOCOL *ConsoleGop()
{
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  if ((gST->ConsoleOutHandle == nullptr) ||
      EFI_ERROR(
        gBS->HandleProtocol(gST->ConsoleOutHandle, &gEfiGraphicsOutputProtocolGuid, reinterpret_cast<VOID **>(&Gop)))) {
    return nullptr;
  }
  return Gop;
}

BOOLEAN FindKeptMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, UINT32 *Mode)
{
  for (UINT32 Number = 0; (Gop != nullptr) && (Gop->Mode != nullptr) && (Number < Gop->Mode->MaxMode); Number++) {
    UINTN InfoSize = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = nullptr;
    if (EFI_ERROR(Gop->QueryMode(Gop, Number, &InfoSize, &Info))) {
      continue;
    }
    BOOLEAN Match = (Info->HorizontalResolution == kKeptWidth) && (Info->VerticalResolution == kKeptHeight);
    FreePool(Info);
    if (Match) {
      *Mode = Number;
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN SetKeptMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop)
{
  UINT32 Mode = 0;
  return FindKeptMode(Gop, &Mode) && !EFI_ERROR(Gop->SetMode(Gop, Mode));
}

VOID RestorePicture(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, CONST UINT8 *Picture)
{
  if ((Gop == nullptr) || (Gop->Mode == nullptr) || (Picture == nullptr) || (Gop->Mode->FrameBufferBase == 0)) {
    return;
  }
  // The picture never runs past the frame buffer of the mode set.
  UINTN Bytes = (Gop->Mode->FrameBufferSize < kPictureBytes) ? Gop->Mode->FrameBufferSize : kPictureBytes;
  CopyMem(reinterpret_cast<VOID *>(static_cast<UINTN>(Gop->Mode->FrameBufferBase)), Picture, Bytes);
}

VOID ShowKeptPicture(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, CONST UINT8 *Picture)
{
  BOOLEAN OutputSet = SetKeptMode(Gop);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Console = ConsoleGop();
  if ((Console != nullptr) && SetKeptMode(Console) && (Console->Mode->FrameBufferBase != 0)) {
    RestorePicture(Console, Picture);
  } else if (OutputSet) {
    // The console shows no frame buffer of its own (it has just gained the
    // new output, or spans several): the picture goes to the output itself.
    RestorePicture(Gop, Picture);
  }
}

BOOLEAN CommonSwitchStart(BOOLEAN &LidClosed, CurrentOutput &Current, UINT8 **Picture)
{
  UINT8 Value = 0;
  if (EFI_ERROR(ReadLidState(&Value))) {
    return FALSE;
  }
  BOOLEAN Closed = ((Value & ZR_EC_LID_OPEN_BIT) == 0);
  if (Closed == LidClosed) {
    return FALSE;
  }
  ReportProgress(kLidChanged + (Closed ? 1 : 0));
  LidClosed = Closed;
  if (!FindCurrentOutput(Current)) {
    return FALSE;
  }
  ReportProgress(kTrace | (Current.Adr & 0xFFF));
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = (Current.Gop->Mode != nullptr) ? Current.Gop->Mode->Info : nullptr;
  if ((Info == nullptr) || (Info->HorizontalResolution != kKeptWidth) || (Info->VerticalResolution != kKeptHeight)) {
    return FALSE;
  }
  UINT8 *Copy = static_cast<UINT8 *>(AllocateZeroPool(kPictureBytes));
  if (Copy == nullptr) {
    return FALSE;
  }
  UINTN Bytes =
    (Current.Gop->Mode->FrameBufferSize < kPictureBytes) ? Current.Gop->Mode->FrameBufferSize : kPictureBytes;
  if (Current.Gop->Mode->FrameBufferBase != 0) {
    CopyMem(Copy, reinterpret_cast<VOID *>(static_cast<UINTN>(Current.Gop->Mode->FrameBufferBase)), Bytes);
  }
  *Picture = Copy;
  return TRUE;
}

UINT32 WaitForDisplay(EFI_HANDLE Controller, BOOLEAN &LidClosed, UINT32 PanelAdr)
{
  ReportProgress(kWaitBegins);
  UINT32 Target = 0;
  for (;;) {
    UINT8 Value = 0;
    BOOLEAN Closed = LidClosed;
    if (!EFI_ERROR(ReadLidState(&Value))) {
      Closed = ((Value & ZR_EC_LID_OPEN_BIT) == 0);
    }
    if (!Closed) {
      ReportProgress(kWaitLidOpen);
      ReportProgress(kTrace | (PanelAdr & 0xFFF));
      LidClosed = FALSE;
      Target = PanelAdr;
      break;
    }
    gBS->DisconnectController(Controller, nullptr, nullptr);
    gBS->ConnectController(Controller, nullptr, nullptr, TRUE);
    OutputList Discovered = {};
    ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
    BOOLEAN Found = FALSE;
    for (UINTN Index = 0; (Index < Discovered.Count) && !Found; Index++) {
      if (Discovered.HasAdr[Index]) {
        Target = Discovered.Adr[Index];
        Found = AdrKindIs(Target, kAdrKindExternal);
      }
    }
    if (Found) {
      break;
    }
    if (Closed != LidClosed) {
      ReportProgress(kWaitLidChanged);
      LidClosed = Closed;
    }
    gBS->Stall(kWaitStepUs);
  }
  ReportProgress(kWaitEnds);
  return Target;
}

EFI_DRIVER_BINDING_PROTOCOL *DriverBindingOf(EFI_HANDLE Controller)
{
  EFI_HANDLE Agent = nullptr;
  ForEachOpening(Controller, [&](const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry) {
    if ((Entry.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0) {
      Agent = Entry.AgentHandle;
    }
  });
  EFI_DRIVER_BINDING_PROTOCOL *Binding = nullptr;
  if ((Agent == nullptr) ||
      EFI_ERROR(gBS->HandleProtocol(Agent, &gEfiDriverBindingProtocolGuid, reinterpret_cast<VOID **>(&Binding)))) {
    return nullptr;
  }
  return Binding;
}

EFI_HANDLE FindControllerChild(EFI_HANDLE Controller)
{
  EFI_HANDLE Child = nullptr;
  ForEachOpening(Controller, [&](const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry) {
    if (HasDevicePathNode(PathBytes(DevicePathOf(Entry.ControllerHandle)), HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP)) {
      Child = Entry.ControllerHandle;
    }
  });
  return Child;
}

VOID FinishSwitch(SwitchScope &Switch)
{
  ReportProgress(0xF0F0E00E);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Console = ConsoleGop();
  if ((Console != nullptr) && SetKeptMode(Console)) {
    RestorePicture(Console, Switch.Picture);
  }
  ReportProgress(0xF0F0E00F);
  Switch.RearmTimer(0xF0F0E010);
  ReportProgress(0xF0F0EF00);
}

SwitchScope::~SwitchScope()
{
  if (Picture != nullptr) {
    FreePool(Picture);
  }
  if (mLowered) {
    gBS->RaiseTPL(mOld);
  }
  if (mCancelled) {
    RearmLidTimer();
  }
  if (mEntered) {
    sBusy = FALSE;
  }
}

VOID SwitchScope::CancelTimer()
{
  CancelLidTimer();
  mCancelled = TRUE;
}

VOID SwitchScope::RearmTimer(UINT32 Progress)
{
  if (mCancelled) {
    RearmLidTimer();
    ReportProgress(Progress);
    mCancelled = FALSE;
  }
}

BOOLEAN &IntelLidClosed()
{
  static constinit BOOLEAN Closed = FALSE;
  return Closed;
}

BOOLEAN &AmdLidClosed()
{
  static constinit BOOLEAN Closed = FALSE;
  return Closed;
}

BOOLEAN &NvidiaLidClosed()
{
  static constinit BOOLEAN Closed = FALSE;
  return Closed;
}

}  // namespace Display
