/** @file
  The graphics driver's firmware layer: what its pieces share.
**/

#ifndef DISPLAY_BRINGUP_DISPLAY_BRINGUP_H_
#define DISPLAY_BRINGUP_DISPLAY_BRINGUP_H_

#include "DisplayRules.h"

extern "C" {
#include <Uefi.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CsmLegacyBios.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/GraphicsOutput.h>
}

namespace Display {

//
// Shared services (DisplayServices.cpp).
//

/// CheckpointCode: step nnn begins (0xF0F08nnn) or ends (0xF0F09nnn).
VOID ReportCheckpoint(UINT32 Step, BOOLEAN End);

/// A progress code of the display switches and traces.
VOID ReportProgress(UINT32 Value);

/// Installs an interface-less signal on a new handle and uninstalls it at once.
VOID SignalProtocol(EFI_GUID *Guid);

/// The first instance of a protocol, or NULL.
VOID *LocateInterface(EFI_GUID *Guid);

template <typename T>
T *Locate(EFI_GUID *Guid)
{
  return static_cast<T *>(LocateInterface(Guid));
}

/// Calls Visit(entry) for every opening record of every protocol on Handle.
template <typename Visitor>
VOID ForEachOpening(EFI_HANDLE Handle, Visitor Visit)
{
  EFI_GUID **Protocols = nullptr;
  UINTN ProtocolCount = 0;
  if ((Handle == nullptr) || EFI_ERROR(gBS->ProtocolsPerHandle(Handle, &Protocols, &ProtocolCount))) {
    return;
  }
  for (UINTN P = 0; P < ProtocolCount; P++) {
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Entries = nullptr;
    UINTN Count = 0;
    if (EFI_ERROR(gBS->OpenProtocolInformation(Handle, Protocols[P], &Entries, &Count))) {
      continue;
    }
    for (UINTN E = 0; E < Count; E++) {
      Visit(Entries[E]);
    }
    FreePool(Entries);
  }
  FreePool(Protocols);
}

/// The boot type: 1 UEFI, 0 legacy; Fallback when the HOB is absent.
UINT8 BootType(UINT8 Fallback = ZR_BOOT_TYPE_LEGACY);

/// Hybrid graphics: the mode PCD is 1 and the platform enables it.
BOOLEAN HybridGraphics();

/// The inventory table, or NULL before the first build.
VgaTable *Inventory();

/// The graphics information buffer, or NULL before it exists.
ZR_GRAPHICS_INFO_BUFFER *GraphicsInfo();

/// The Legacy BIOS protocol, or NULL.
ZR_LEGACY_BIOS_PROTOCOL *LegacyBios();

/// Int86 (vector 0x10) with the given registers; TRUE when the carry was clear.
BOOLEAN VideoBiosCall(ZR_LEGACY_BIOS_PROTOCOL *Bios, ZR_LEGACY_REGISTER_SET &Regs);

/// The device path of a handle (NULL when it has none) and its size.
EFI_DEVICE_PATH_PROTOCOL *DevicePathOf(EFI_HANDLE Handle);
Zr::ByteView PathBytes(CONST EFI_DEVICE_PATH_PROTOCOL *Path);

/// TRUE when both paths are given and byte-equal (or the same pointer).
BOOLEAN DevicePathsEqual(CONST EFI_DEVICE_PATH_PROTOCOL *A, CONST EFI_DEVICE_PATH_PROTOCOL *B);

/// A new pool path: Base followed by an ACPI _ADR node.
EFI_DEVICE_PATH_PROTOCOL *AppendAdrNode(CONST EFI_DEVICE_PATH_PROTOCOL *Base, UINT32 Adr);

/// ReadLidState: EC register 0x0A; bit 7 set = lid open.
EFI_STATUS ReadLidState(UINT8 *Value);

/// TRUE when the EC says the lid is closed; FALSE when open or unreadable.
BOOLEAN LidIsClosed();

/// GfxInitSetup: the whole variable into a new pool buffer, and back (at
/// most its 14 bytes).
inline constexpr UINTN kGfxInitSetupSize = 14;
inline constexpr UINTN kGfxInit4kFlag = 4;
inline constexpr UINTN kGfxInitPanelId = 5;
inline constexpr UINTN kGfxInitPanelFlag = 9;
EFI_STATUS ReadGfxInitSetup(UINT8 **Buffer, UINTN *Size);
VOID WriteGfxInitSetup(CONST UINT8 *Buffer, UINTN Size);

/// Sets one byte range of GfxInitSetup when the variable exists.
VOID UpdateGfxInitSetup(UINTN Offset, CONST VOID *Data, UINTN Size);

//
// The pieces, each registered by the entry.
//

extern "C" {
// Graphics information buffer.
VOID EFIAPI CreateGraphicsInfoBuffer(EFI_EVENT Event, VOID *Context);
// Inventory.
VOID EFIAPI HookConnectConsoles(EFI_EVENT Event, VOID *Context);
// GOP loading, console output, command bits and the reset quirk.
VOID EFIAPI LoadGopDriver(EFI_EVENT Event, VOID *Context);
VOID EFIAPI SetConsoleOutput(EFI_EVENT Event, VOID *Context);
VOID EFIAPI SetVgaCommand(EFI_EVENT Event, VOID *Context);
VOID EFIAPI RegisterResetPreparation(EFI_EVENT Event, VOID *Context);
VOID EFIAPI PrepareResetQuirk(EFI_EVENT Event, VOID *Context);
// Setup services.
VOID EFIAPI PublishVideoBiosVersion(EFI_EVENT Event, VOID *Context);
VOID EFIAPI RegisterGraphicsQuestions(EFI_EVENT Event, VOID *Context);
// Checks.
VOID EFIAPI CheckGraphicsPresence(EFI_EVENT Event, VOID *Context);
VOID EFIAPI CheckPrimaryManaged(EFI_EVENT Event, VOID *Context);
EFI_STATUS EFIAPI GetGraphicsErrorMessage(UINT32 Code, CHAR8 *Language, CHAR16 **Description, CHAR16 **Item,
                                          CHAR16 **Footer);
// EDID and brightness.
VOID EFIAPI ProcessPanelEdid(EFI_EVENT Event, VOID *Context);
VOID EFIAPI PublishBacklightTable(EFI_EVENT Event, VOID *Context);
// Lid polling.
VOID EFIAPI StartIntelLidPolling(EFI_EVENT Event, VOID *Context);
VOID EFIAPI StartAmdLidPolling(EFI_EVENT Event, VOID *Context);
VOID EFIAPI StartNvidiaLidPolling(EFI_EVENT Event, VOID *Context);
VOID EFIAPI MarkLidClosedAtGopStart(EFI_EVENT Event, VOID *Context);
VOID EFIAPI SwitchToExternalAtEdidReady(EFI_EVENT Event, VOID *Context);
// Display-configuration query.
VOID EFIAPI InstallDisplayConfigQuery(EFI_EVENT Event, VOID *Context);
}

/// The Intel platform GOP policy; called by the entry.
EFI_STATUS InstallPlatformGopPolicy();

/// Runs the inventory build (the ConnectConsoles wrapper's first half).
EFI_STATUS BuildVgaInventory();

/// The panel record from the processed EDID.
VOID BuildPanelRecordInBuffer(ZR_GRAPHICS_INFO_BUFFER *Buffer);

/// AcquireEdid: fills Edid and EdidSize of the buffer.
EFI_STATUS AcquireEdid(ZR_GRAPHICS_INFO_BUFFER *Buffer);

/// The legacy EDID read through the video BIOS, with its retries.
EFI_STATUS ReadLegacyEdid(ZR_LEGACY_BIOS_PROTOCOL *Bios, ZR_GRAPHICS_INFO_BUFFER *Buffer);

/// The Intel GOP's lid answer, for the policy.
UINT32 PlatformLidStatus();

/// Setup frame keep of the Intel GOP policy (runs from GetPlatformLidStatus).
VOID RunSetupFrameKeep(UINT32 LidStatus);

//
// Lid switching (LidSwitch*.cpp).
//

/// The shared timer of the pollers.
EFI_EVENT &LidTimer();

/// Cancels the shared timer; Rearm sets it periodic (50 ms) again.
VOID CancelLidTimer();
VOID RearmLidTimer();

/// Writes LidClosedState (1 = closed) or deletes it.
VOID WriteLidClosedState(UINT8 Closed);
VOID DeleteLidClosedState();

/// The picture kept across a switch: a 1024 x 768 x 4 copy.
inline constexpr UINT32 kKeptWidth = 1024;
inline constexpr UINT32 kKeptHeight = 768;
inline constexpr UINTN kPictureBytes = 0x300000;

/// The current output of the common start.
struct CurrentOutput {
  EFI_HANDLE Handle;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop;
  UINT32 Adr;
};

/// Common start: TRUE when the lid changed and the current GOP shows 1024 x
/// 768; Picture receives the frame-buffer copy (the caller frees it).
BOOLEAN CommonSwitchStart(BOOLEAN &LidClosed, CurrentOutput &Current, UINT8 **Picture);

/// The first EDID Active output with a GOP and a device path.
BOOLEAN FindCurrentOutput(CurrentOutput &Current);

/// The number of Gop's first 1024 x 768 mode; FALSE when it has none.
BOOLEAN FindKeptMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, UINT32 *Mode);
/// Sets the first 1024 x 768 mode of Gop; FALSE when it has none or fails.
BOOLEAN SetKeptMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop);

/// Copies the picture into Gop's frame buffer, never past its end.
VOID RestorePicture(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, CONST UINT8 *Picture);

/// 1024 x 768 on Gop and on the console's GOP, and the picture back.
VOID ShowKeptPicture(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, CONST UINT8 *Picture);

/// The console's GOP (the system table's ConsoleOutHandle), or NULL.
EFI_GRAPHICS_OUTPUT_PROTOCOL *ConsoleGop();

/// The _ADR values of the EDID Discovered (or Active) outputs, in handle order.
struct OutputList {
  UINTN Count;
  EFI_HANDLE Handles[16];
  UINT32 Adr[16];
  BOOLEAN HasAdr[16];
};
VOID ListOutputs(EFI_GUID *Protocol, OutputList &List);

/// A ConnectController remaining path: one _ADR node and the end node.
struct AdrPath {
  ACPI_ADR_DEVICE_PATH Adr;
  EFI_DEVICE_PATH_PROTOCOL End;
};
AdrPath MakeAdrPath(UINT32 Adr);

/// Waits while the lid stays closed without an external display; the target _ADR.
UINT32 WaitForDisplay(EFI_HANDLE Controller, BOOLEAN &LidClosed, UINT32 PanelAdr);

/// Driver binding of the agent driving the controller, and its child.
EFI_DRIVER_BINDING_PROTOCOL *DriverBindingOf(EFI_HANDLE Controller);
EFI_HANDLE FindControllerChild(EFI_HANDLE Controller);

/// One switch: every way out restores the tick's TPL, re-arms a timer the
/// switch cancelled and frees the kept picture. A tick that fires while a
/// switch runs at TPL_APPLICATION finds it busy and waits for the next one.
class SwitchScope {
public:
  SwitchScope() : mEntered(!sBusy) { sBusy = TRUE; }
  ~SwitchScope();
  SwitchScope(const SwitchScope &) = delete;
  SwitchScope &operator=(const SwitchScope &) = delete;

  BOOLEAN Entered() const { return mEntered; }

  /// Runs Body at TPL_NOTIFY; the first call drops to TPL_APPLICATION after it.
  template <typename Body>
  VOID AtNotify(Body Run)
  {
    EFI_TPL Old = gBS->RaiseTPL(TPL_NOTIFY);
    Run();
    if (!mLowered) {
      mOld = Old;
      mLowered = TRUE;
      gBS->RestoreTPL(TPL_APPLICATION);
    } else {
      gBS->RestoreTPL(Old);
    }
  }

  VOID CancelTimer();

  /// Re-arms now (with the progress code) instead of at the end.
  VOID RearmTimer(UINT32 Progress);

  UINT8 *Picture = nullptr;

private:
  static inline constinit BOOLEAN sBusy = FALSE;
  BOOLEAN mEntered;
  BOOLEAN mLowered = FALSE;
  BOOLEAN mCancelled = FALSE;
  EFI_TPL mOld = TPL_CALLBACK;
};

/// The end of the Intel and NVIDIA switches: 1024 x 768 on the console's GOP
/// with the picture back, and the timer re-armed when the switch cancelled it.
VOID FinishSwitch(SwitchScope &Switch);
/// Starts the periodic poller with the vendor's tick on the controller.
VOID StartLidTimer(EFI_EVENT_NOTIFY Tick, EFI_HANDLE Controller);

extern "C" {
VOID EFIAPI IntelUefiSwitchA(EFI_EVENT Event, VOID *Context);
VOID EFIAPI IntelUefiSwitchB(EFI_EVENT Event, VOID *Context);
VOID EFIAPI AmdUefiSwitch(EFI_EVENT Event, VOID *Context);
VOID EFIAPI NvidiaUefiSwitch(EFI_EVENT Event, VOID *Context);
VOID EFIAPI IntelLegacyTick(EFI_EVENT Event, VOID *Context);
VOID EFIAPI AmdLegacyTick(EFI_EVENT Event, VOID *Context);
VOID EFIAPI NvidiaLegacyTick(EFI_EVENT Event, VOID *Context);
}

/// The legacy pollers' start steps, through the video BIOS.
VOID StartIntelLegacy(ZR_LEGACY_BIOS_PROTOCOL *Bios, const VgaRecord &Igpu, BOOLEAN LidClosed);
VOID StartAmdLegacy(ZR_LEGACY_BIOS_PROTOCOL *Bios, BOOLEAN LidClosed);
VOID StartNvidiaLegacy(ZR_LEGACY_BIOS_PROTOCOL *Bios, BOOLEAN LidClosed);

/// The Intel lid flag, shared by variant A/B and the legacy Intel tick.
BOOLEAN &IntelLidClosed();
BOOLEAN &AmdLidClosed();
BOOLEAN &NvidiaLidClosed();

/// On an Intel host: the AMD dGPU when it drives the display (no Intel iGPU,
/// or hybrid graphics), else NULL.
const VgaRecord *DrivenAmdDgpu(const VgaTable *Table);
/// The first NVIDIA switch when the lid is closed at poller start.
VOID InitialNvidiaSwitch(EFI_HANDLE Controller);

}  // namespace Display

#endif
