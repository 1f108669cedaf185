/** @file
  Lid switching in a legacy boot, through the video BIOS of each vendor
  (INT 10h through the Legacy BIOS protocol), and the Intel output children
  that stand for the outputs a GOP would publish.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/EdidDiscovered.h>
}

namespace Display {
namespace {

constexpr UINT32 kPanelAdrBefore = 0x80010100;
constexpr UINT32 kIntelPanelAdr = 0x80011400;
constexpr UINT32 kTrace = 0xF0F00000;
constexpr UINT8 kNvidiaPanelKind = 3;
constexpr UINT8 kNvidiaFixedKinds[] = {0, 1};
constexpr UINT8 kNvidiaKind6 = 6;
constexpr UINT8 kNvidiaKind2 = 2;
constexpr UINT8 kNvidiaPanelType = 0x47;
constexpr UINT8 kNvidiaDisplaysPerKind = 4;
constexpr UINT16 kNvidiaNoSwitch = BIT11;

struct IntelChild {
  EFI_DEVICE_PATH_PROTOCOL *Path;
  BOOLEAN Present;
  EFI_EDID_DISCOVERED_PROTOCOL *Edid;
  EFI_HANDLE Handle;
};

constinit IntelChild mChildren[kIntelOutputs] = {};
constinit EFI_DEVICE_PATH_PROTOCOL *mIgpuPath = nullptr;
constinit ZR_LEGACY_BIOS_PROTOCOL *mBios = nullptr;
constinit UINT32 mAmdLastSum = 0;
constinit NvidiaTable mNvidia = {};

ZR_LEGACY_REGISTER_SET Registers(UINT16 Ax, UINT16 Bx = 0, UINT16 Cx = 0)
{
  ZR_LEGACY_REGISTER_SET Regs = {};
  Regs.X.AX = Ax;
  Regs.X.BX = Bx;
  Regs.X.CX = Cx;
  return Regs;
}

/// An NVIDIA call: failed with the carry set or AH not 0.
BOOLEAN NvidiaCall(ZR_LEGACY_REGISTER_SET &Regs)
{
  return VideoBiosCall(mBios, Regs) && (Regs.H.AH == 0);
}

VOID PanelPower(BOOLEAN LidClosed)
{
  ZR_LEGACY_REGISTER_SET Regs = Registers(0x4F10);
  Regs.H.BL = 1;
  Regs.H.BH = LidClosed ? 4 : 0;
  VideoBiosCall(mBios, Regs);
}

//
// Intel.
//

VOID IntelLidHook(BOOLEAN LidClosed)
{
  ZR_LEGACY_REGISTER_SET Regs = Registers(0x5F61);
  Regs.H.BL = LidClosed ? 0 : 1;
  Regs.H.BH = 6;
  VideoBiosCall(mBios, Regs);
}

UINT8 SelectIntelOutput(BOOLEAN LidClosed)
{
  ZR_LEGACY_REGISTER_SET Get = Registers(0x5F64, 0x0200);
  VideoBiosCall(mBios, Get);
  UINT8 Attached = IntelAttachedBits(Get.H.CH, LidClosed);
  ZR_LEGACY_REGISTER_SET Set = Registers(0x5F64, 0);
  Set.H.CL = IntelChosenMask(Attached);
  VideoBiosCall(mBios, Set);
  return Attached;
}

VOID BuildChildPaths(UINT8 Attached)
{
  for (UINTN Index = 1; Index < kIntelOutputs; Index++) {
    FreeAndNull(reinterpret_cast<VOID **>(&mChildren[Index].Path));
    if ((Attached & (1u << Index)) != 0) {
      mChildren[Index].Path = AppendAdrNode(mIgpuPath, IntelChildAdr(Index));
    }
  }
}

VOID InstallChild(UINTN Index)
{
  IntelChild &Child = mChildren[Index];
  if (Child.Edid == nullptr) {
    Child.Edid = static_cast<EFI_EDID_DISCOVERED_PROTOCOL *>(AllocateZeroPool(sizeof(*Child.Edid)));
    if (Child.Edid == nullptr) {
      return;
    }
    Child.Edid->SizeOfEdid = 128;
  }
  Child.Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Child.Handle, &gEfiDevicePathProtocolGuid, Child.Path,
                                         &gEfiEdidDiscoveredProtocolGuid, Child.Edid, nullptr);
  Child.Present = TRUE;
}

/// Rewrites the panel's _ADR in place and takes its EDID as entry 0's.
VOID AdoptPanel(EFI_HANDLE Handle)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathOf(Handle);
  ForEachDevicePathNode(PathBytes(Path), [&](UINT8 Type, UINT8 SubType, UINTN Offset, Zr::ByteView Node) {
    UINT32 Adr = 0;
    if ((Type == ACPI_DEVICE_PATH) && (SubType == ACPI_ADR_DP) && Zr::ReadLe(Node, kAdrNodeValueOffset, &Adr) &&
        (Adr == kPanelAdrBefore)) {
      UINT32 NewAdr = kIntelPanelAdr;
      CopyMem(reinterpret_cast<UINT8 *>(Path) + Offset + kAdrNodeValueOffset, &NewAdr, sizeof(NewAdr));
      mChildren[0].Path = Path;
      gBS->HandleProtocol(Handle, &gEfiEdidDiscoveredProtocolGuid, reinterpret_cast<VOID **>(&mChildren[0].Edid));
    }
  });
}

VOID CreateLegacyDisplayChildren(UINT8 Attached)
{
  OutputList Discovered = {};
  ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
  for (UINTN Index = 0; Index < Discovered.Count; Index++) {
    AdoptPanel(Discovered.Handles[Index]);
  }
  BuildChildPaths(Attached);
  for (UINTN Index = 1; Index < kIntelOutputs; Index++) {
    if (mChildren[Index].Path != nullptr) {
      InstallChild(Index);
    }
  }
}

VOID RefreshLegacyDisplayChildren(UINT8 Attached)
{
  ReportProgress(kTrace + Attached);
  for (UINTN Index = 1; Index < kIntelOutputs; Index++) {
    mChildren[Index].Present = FALSE;
  }
  // Paths and handles of the last refresh, so that its children can be removed.
  EFI_DEVICE_PATH_PROTOCOL *OldPaths[kIntelOutputs] = {};
  for (UINTN Index = 1; Index < kIntelOutputs; Index++) {
    OldPaths[Index] = Zr::Exchange<EFI_DEVICE_PATH_PROTOCOL *>(mChildren[Index].Path, nullptr);
  }
  for (UINTN Index = 1; Index < kIntelOutputs; Index++) {
    if ((Attached & (1u << Index)) != 0) {
      mChildren[Index].Path = AppendAdrNode(mIgpuPath, IntelChildAdr(Index));
    }
  }
  OutputList Discovered = {};
  ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
  for (UINTN H = 0; H < Discovered.Count; H++) {
    EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathOf(Discovered.Handles[H]);
    if (DevicePathsEqual(Path, mChildren[0].Path)) {
      continue;
    }
    BOOLEAN Kept = FALSE;
    for (UINTN Index = 1; (Index < kIntelOutputs) && !Kept; Index++) {
      if (DevicePathsEqual(Path, mChildren[Index].Path)) {
        mChildren[Index].Present = TRUE;
        Kept = TRUE;
      }
    }
    if (!Kept) {
      VOID *Edid = nullptr;
      gBS->HandleProtocol(Discovered.Handles[H], &gEfiEdidDiscoveredProtocolGuid, &Edid);
      gBS->UninstallMultipleProtocolInterfaces(Discovered.Handles[H], &gEfiDevicePathProtocolGuid, Path,
                                               &gEfiEdidDiscoveredProtocolGuid, Edid, nullptr);
    }
  }
  for (UINTN Index = 1; Index < kIntelOutputs; Index++) {
    // A kept child keeps the path it was installed with.
    if (mChildren[Index].Present && (OldPaths[Index] != nullptr)) {
      FreeAndNull(reinterpret_cast<VOID **>(&mChildren[Index].Path));
      mChildren[Index].Path = Zr::Exchange<EFI_DEVICE_PATH_PROTOCOL *>(OldPaths[Index], nullptr);
    }
    if (OldPaths[Index] != nullptr) {
      FreePool(OldPaths[Index]);
    }
    if ((mChildren[Index].Path != nullptr) && !mChildren[Index].Present) {
      InstallChild(Index);
    }
  }
}

//
// AMD.
//

VOID SelectAmdLegacyOutput(BOOLEAN LidClosed)
{
  PanelPower(LidClosed);
  ZR_LEGACY_REGISTER_SET Connected = Registers(0xA017);
  VideoBiosCall(mBios, Connected);
  ZR_LEGACY_REGISTER_SET Active = Registers(0xA018, 0);
  VideoBiosCall(mBios, Active);
  UINT16 Chosen = 0;
  UINT32 Sum = 0;
  if (SelectAmdOutput(BuildAmdPriority(Connected.X.CX), LidClosed, Active.X.DX, mAmdLastSum, &Chosen, &Sum)) {
    ZR_LEGACY_REGISTER_SET Set = Registers(0xA018, 0x0100, Chosen);
    VideoBiosCall(mBios, Set);
    mAmdLastSum = Sum;
  }
}

//
// NVIDIA.
//

UINT8 NvidiaDisplayIndex(UINT8 Kind, UINT8 N)
{
  ZR_LEGACY_REGISTER_SET Regs = Registers(0x4F14, 0x0895);
  Regs.H.CH = Kind;
  Regs.H.CL = N;
  return NvidiaCall(Regs) ? Regs.H.CL : kNvidiaNoDisplay;
}

BOOLEAN NvidiaDisplayType(UINT8 Index, UINT8 *Type)
{
  ZR_LEGACY_REGISTER_SET Select = Registers(0x4F14, 0x0195);
  Select.H.CL = Index;
  if (!NvidiaCall(Select)) {
    return FALSE;
  }
  ZR_LEGACY_REGISTER_SET Read = Registers(0x4F14, 0x0A95, 0);
  if (!NvidiaCall(Read)) {
    return FALSE;
  }
  *Type = Read.H.CL;
  return TRUE;
}

VOID NvidiaLidState(BOOLEAN LidClosed)
{
  ZR_LEGACY_REGISTER_SET Regs = Registers(0x4F14, 0x008F);
  Regs.H.CL = LidClosed ? 2 : 3;
  VideoBiosCall(mBios, Regs);
}

/// At the poller's start only DX counts; a tick also needs the call to succeed.
BOOLEAN NvidiaSwitchAllowed(BOOLEAN CheckStatus)
{
  ZR_LEGACY_REGISTER_SET Regs = Registers(0x4F14, 0x048F);
  BOOLEAN Succeeded = NvidiaCall(Regs);
  return (Succeeded || !CheckStatus) && ((Regs.X.DX & kNvidiaNoSwitch) == 0);
}

VOID SelectNvidiaOutputs(BOOLEAN LidClosed)
{
  UINT16 Attached = 0;
  if (LidClosed) {
    ZR_LEGACY_REGISTER_SET Regs = Registers(0x4F14, 0x0795);
    if (!NvidiaCall(Regs)) {
      return;
    }
    Attached = Regs.X.DI;
  }
  UINT8 Chosen = ChooseNvidiaDisplay(mNvidia, LidClosed, Attached);
  ZR_LEGACY_REGISTER_SET Begin = Registers(0x4F14, 0x0695);
  if (!NvidiaCall(Begin)) {
    return;
  }
  if (Chosen < 16) {
    ZR_LEGACY_REGISTER_SET Add = Registers(0x4F14, 0x0495);
    Add.H.CL = Chosen;
    VideoBiosCall(mBios, Add);
  }
}

VOID FillNvidiaKind(UINT8 Kind, BOOLEAN PanelFlag)
{
  for (UINT8 N = 0; N < kNvidiaDisplaysPerKind; N++) {
    UINT8 Index = NvidiaDisplayIndex(Kind, N);
    if (Index == kNvidiaNoDisplay) {
      return;
    }
    UINT8 Type = 0;
    BOOLEAN Typed = NvidiaDisplayType(Index, &Type);
    if (Typed && (Type == kNvidiaPanelType)) {
      if ((Kind == kNvidiaKind6) && !PanelFlag) {
        mNvidia.Index[0] = Index;
      }
      continue;
    }
    // A fourth display of the kind finds no slot and is left out.
    AddNvidiaDisplay(mNvidia, Kind, Index);
  }
}

}  // namespace

VOID StartIntelLegacy(ZR_LEGACY_BIOS_PROTOCOL *Bios, const VgaRecord &Igpu, BOOLEAN LidClosed)
{
  mBios = Bios;
  mIgpuPath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(static_cast<UINTN>(Igpu.DevicePath));
  IntelLidHook(LidClosed);
  CreateLegacyDisplayChildren(SelectIntelOutput(LidClosed));
}

VOID StartAmdLegacy(ZR_LEGACY_BIOS_PROTOCOL *Bios, BOOLEAN LidClosed)
{
  mBios = Bios;
  SelectAmdLegacyOutput(LidClosed);
}

VOID StartNvidiaLegacy(ZR_LEGACY_BIOS_PROTOCOL *Bios, BOOLEAN LidClosed)
{
  mBios = Bios;
  mNvidia = EmptyNvidiaTable();
  mNvidia.Index[0] = NvidiaDisplayIndex(kNvidiaPanelKind, 0);
  mNvidia.Index[1] = NvidiaDisplayIndex(kNvidiaFixedKinds[0], 0);
  mNvidia.Index[2] = NvidiaDisplayIndex(kNvidiaFixedKinds[1], 0);
  ZR_LEGACY_REGISTER_SET Status = Registers(0x4F14, 0x0295);
  Status.H.CL = mNvidia.Index[0];
  BOOLEAN PanelFlag = NvidiaCall(Status) && ((Status.H.CH & BIT0) != 0);
  FillNvidiaKind(kNvidiaKind6, PanelFlag);
  FillNvidiaKind(kNvidiaKind2, PanelFlag);
  ZR_LEGACY_REGISTER_SET BootLid = Registers(0x4F14, 0x018F);
  BootLid.H.CL = LidClosed ? 2 : 0;
  VideoBiosCall(mBios, BootLid);
  NvidiaLidState(LidClosed);
  if (NvidiaSwitchAllowed(FALSE)) {
    SelectNvidiaOutputs(LidClosed);
  }
}

extern "C" VOID EFIAPI IntelLegacyTick(EFI_EVENT, VOID *)
{
  BOOLEAN Closed = LidIsClosed();
  if (Closed == IntelLidClosed()) {
    return;
  }
  IntelLidClosed() = Closed;
  IntelLidHook(Closed);
  PanelPower(Closed);
  RefreshLegacyDisplayChildren(SelectIntelOutput(Closed));
}

extern "C" VOID EFIAPI AmdLegacyTick(EFI_EVENT, VOID *)
{
  BOOLEAN Closed = LidIsClosed();
  if (Closed == AmdLidClosed()) {
    return;
  }
  AmdLidClosed() = Closed;
  SelectAmdLegacyOutput(Closed);
}

extern "C" VOID EFIAPI NvidiaLegacyTick(EFI_EVENT, VOID *)
{
  BOOLEAN Closed = LidIsClosed();
  if (Closed == NvidiaLidClosed()) {
    return;
  }
  NvidiaLidClosed() = Closed;
  NvidiaLidState(Closed);
  if (NvidiaSwitchAllowed(TRUE)) {
    SelectNvidiaOutputs(Closed);
  }
}

}  // namespace Display
