/** @file
  The graphics output driver of a notebook's display controller as the board
  shows it: QEMU's display through the Bochs VBE interface at 1024 x 768 x 32,
  with two outputs under the controller, the internal panel and the external
  display connector, each a child with its ACPI _ADR node and the EDID of the
  display attached to it. One output at a time is lit: it carries the EDID
  Active and Graphics Output protocols; every attached output carries EDID
  Discovered.

  The same driver is built under each vendor's GOP file and is started by
  whoever starts that file; it takes the _ADR ids of the controller's vendor.
  Start with a remaining _ADR node lights that output (it comes up blank, as
  after a real output change); Start on a started controller without one
  leaves the lit output as it is. Without a node, the first start asks the
  platform's display-configuration query (when there is one) which outputs
  to light: the panel when it is among them, else the first attached one
  listed; without an answer the external display, else the panel.

  Knobs: opt/zr/graphics/panel = 1 attaches the panel,
  opt/zr/graphics/external = 1 a monitor to the connector. The log tells the
  lit output: "ZR-GOP lit 0x<adr>".
**/

#include <Zr/Cxx.h>

#include "DisplayEdids.h"

extern "C" {
#include <IndustryStandard/Acpi.h>
#include <IndustryStandard/Pci.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/FrameBufferBltLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/ComponentName2.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DisplayConfigQuery.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/EdidActive.h>
#include <Protocol/EdidDiscovered.h>
#include <Protocol/GraphicsOutput.h>
#include <Protocol/PciIo.h>
}

namespace {

// Keeps one controller's whole state in mDisplay and moves a single Gop instance between the child
// handles of its outputs. Supported probes a controller and lets it go; Start then opens it once,
// creates a child for each attached output that has none, picks a target and hands it to Light.
// The GOP calls made later ignore their This argument and work on mDisplay, so they act on the
// same scanout whichever output is lit. Teardown runs the other way: RemoveOutput has to take down
// the children before Close wipes mDisplay, because it needs the controller handle and the paths
// stored there.
constexpr UINT32 kWidth = 1024;
constexpr UINT32 kHeight = 768;
constexpr UINT8 kFrameBufferBar = 0;

// Bochs VBE registers behind the index and data ports.
constexpr UINT64 kVbeIndexPort = 0x1CE;
// An even port number keeps the 16-bit data access naturally aligned.
constexpr UINT64 kVbeDataPort = 0x1D0;
constexpr UINT64 kAttributeAddressPort = 0x3C0;
constexpr UINT16 kVbeId = 0;
constexpr UINT16 kVbeXres = 1;
constexpr UINT16 kVbeYres = 2;
constexpr UINT16 kVbeBpp = 3;
constexpr UINT16 kVbeEnable = 4;
constexpr UINT16 kVbeBank = 5;
constexpr UINT16 kVbeVirtWidth = 6;
constexpr UINT16 kVbeVirtHeight = 7;
constexpr UINT16 kVbeXOffset = 8;
constexpr UINT16 kVbeYOffset = 9;
constexpr UINT16 kVbeIdFirst = 0xB0C0;
constexpr UINT16 kVbeIdLast = 0xB0C5;
// Enable bit 0x01 together with the linear frame buffer bit 0x40.
constexpr UINT16 kVbeEnabledLfb = 0x41;

constexpr UINT16 kVendorIntel = 0x8086;
constexpr UINT16 kVendorAmd = 0x1002;
constexpr UINT16 kVendorNvidia = 0x10DE;

// These values index Outputs, OutputIds::Adr and kAttachKnob alike, so the order of entries in
// those arrays must follow them.
enum OutputIndex : UINTN { kPanel = 0, kExternal = 1, kOutputCount = 2 };

struct OutputIds {
  UINT16 Vendor;
  UINT32 Adr[kOutputCount];
};

/// The vendors' _ADR ids: bits 11:8 are 4 for the internal panel, 3 for an
/// external digital output.
constexpr OutputIds kOutputIds[] = {
  {kVendorIntel, {0x80011400, 0x80011300}},
  {kVendorAmd, {0x80010400, 0x80010300}},
  {kVendorNvidia, {0x80010400, 0x80010300}},
};

constexpr CONST CHAR8 *kAttachKnob[kOutputCount] = {"opt/zr/graphics/panel", "opt/zr/graphics/external"};

// One child of the controller. Handle is the sign that the child exists: it is null before
// AddOutputs succeeds and again after RemoveOutput. Path is pool memory owned by this record,
// while Discovered and Active both point at Edid inside it, so the record must stay in place as
// long as the protocols are installed.
struct Output {
  BOOLEAN Attached;
  UINT32 Adr;
  EFI_HANDLE Handle;
  EFI_DEVICE_PATH_PROTOCOL *Path;
  UINT8 Edid[kEdidBlockSize];
  EFI_EDID_DISCOVERED_PROTOCOL Discovered;
  EFI_EDID_ACTIVE_PROTOCOL Active;
};

// Controller is null until Open succeeds in taking the PCI I/O protocol, and Start and Stop use it
// to tell whether the display is running. Lit is null or points into Outputs, and names the output
// whose handle carries Gop at the moment.
struct Display {
  EFI_HANDLE Controller;
  EFI_PCI_IO_PROTOCOL *PciIo;
  EFI_DEVICE_PATH_PROTOCOL *ControllerPath;
  UINT64 SavedAttributes;
  EFI_PHYSICAL_ADDRESS FrameBuffer;
  FRAME_BUFFER_CONFIGURE *Blt;
  Output Outputs[kOutputCount];
  Output *Lit;
  EFI_GRAPHICS_OUTPUT_PROTOCOL Gop;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE Mode;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION Info;
};

// Static storage matters here: the handle database holds pointers to the Gop, Discovered and
// Active members, so this object must not be moved or replaced by a copy.
constinit Display mDisplay = {};
constinit EFI_DRIVER_BINDING_PROTOCOL mBinding = {};
constinit EFI_COMPONENT_NAME2_PROTOCOL mName = {};

// Null for a vendor outside the table, which includes the 0 that VendorOf returns on failure.
const OutputIds *IdsOf(UINT16 Vendor)
{
  for (const OutputIds &Ids : kOutputIds) {
    if (Ids.Vendor == Vendor) {
      return &Ids;
    }
  }
  return nullptr;
}

// A missing or malformed fw_cfg entry makes the parser return an error, which counts as off.
BOOLEAN Knob(const CHAR8 *Name)
{
  BOOLEAN Value = FALSE;
  return !RETURN_ERROR(QemuFwCfgParseBool(Name, &Value)) && Value;
}

// The index must be written before the data, since the data port acts on whichever register was
// selected last. The pass-through BAR makes the offsets absolute I/O port numbers instead of
// offsets into one of the controller's BARs.
VOID VbeWrite(EFI_PCI_IO_PROTOCOL *PciIo, UINT16 Register, UINT16 Value)
{
  PciIo->Io.Write(PciIo, EfiPciIoWidthUint16, EFI_PCI_IO_PASS_THROUGH_BAR, kVbeIndexPort, 1, &Register);
  PciIo->Io.Write(PciIo, EfiPciIoWidthUint16, EFI_PCI_IO_PASS_THROUGH_BAR, kVbeDataPort, 1, &Value);
}

UINT16 VbeRead(EFI_PCI_IO_PROTOCOL *PciIo, UINT16 Register)
{
  UINT16 Value = 0;
  PciIo->Io.Write(PciIo, EfiPciIoWidthUint16, EFI_PCI_IO_PASS_THROUGH_BAR, kVbeIndexPort, 1, &Register);
  PciIo->Io.Read(PciIo, EfiPciIoWidthUint16, EFI_PCI_IO_PASS_THROUGH_BAR, kVbeDataPort, 1, &Value);
  return Value;
}

/// Programs 1024 x 768 x 32 with the linear frame buffer and clears it.
VOID StartScanout(Display &D)
{
  EFI_PCI_IO_PROTOCOL *PciIo = D.PciIo;
  // The interface takes a new resolution and depth while it is disabled, so this write comes first
  // and the enabling write follows the geometry.
  VbeWrite(PciIo, kVbeEnable, 0);
  VbeWrite(PciIo, kVbeBank, 0);
  VbeWrite(PciIo, kVbeXres, kWidth);
  VbeWrite(PciIo, kVbeYres, kHeight);
  VbeWrite(PciIo, kVbeBpp, 32);
  VbeWrite(PciIo, kVbeVirtWidth, kWidth);
  VbeWrite(PciIo, kVbeVirtHeight, kHeight);
  VbeWrite(PciIo, kVbeXOffset, 0);
  VbeWrite(PciIo, kVbeYOffset, 0);
  VbeWrite(PciIo, kVbeEnable, kVbeEnabledLfb);
  // Palette access off, so that the attribute controller shows the picture.
  UINT8 Unblank = 0x20;
  PciIo->Io.Write(PciIo, EfiPciIoWidthUint8, EFI_PCI_IO_PASS_THROUGH_BAR, kAttributeAddressPort, 1, &Unblank);
  // Clearing needs D.Mode and D.FrameBuffer as Open filled them: 1024 * 768 * 4 = 3,145,728 bytes
  // from the base of the BAR.
  ZeroMem(reinterpret_cast<VOID *>(static_cast<UINTN>(D.FrameBuffer)), D.Mode.FrameBufferSize);
}

// The caller gets a pool copy that it has to free, so it cannot change mDisplay.Info through the
// result. Mode 0 is the one mode, in line with MaxMode = 1, and SizeOfInfo is left untouched on
// failure.
extern "C" EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32 ModeNumber, UINTN *SizeOfInfo,
                                       EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info)
{
  if ((SizeOfInfo == nullptr) || (Info == nullptr) || (ModeNumber != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  *Info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(AllocateCopyPool(sizeof(mDisplay.Info), &mDisplay.Info));
  if (*Info == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  *SizeOfInfo = sizeof(mDisplay.Info);
  return EFI_SUCCESS;
}

// Setting the current mode again is not a no-op: it reprograms the registers and blanks the
// screen.
extern "C" EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32 ModeNumber)
{
  if (ModeNumber != 0) {
    return EFI_UNSUPPORTED;
  }
  StartScanout(mDisplay);
  return EFI_SUCCESS;
}

// The bounds checks and pixel work are left to FrameBufferBlt, which relies on the configuration
// that Open built for this frame buffer.
extern "C" EFI_STATUS EFIAPI Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                                 EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                                 UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta)
{
  return FrameBufferBlt(mDisplay.Blt, Buffer, Operation, SourceX, SourceY, DestinationX, DestinationY, Width, Height,
                        Delta);
}

// Moves the picture to Target. A null Target, or the output already lit, changes nothing, so the
// picture stays on screen. With external lit and the panel as Target, Gop and Active leave the
// external handle, the screen is cleared, and both appear on the panel's handle.
VOID Light(Display &D, Output *Target)
{
  if ((Target == D.Lit) || (Target == nullptr)) {
    return;
  }
  if (D.Lit != nullptr) {
    // Whoever draws on the old output lets go of it here.
    gBS->UninstallMultipleProtocolInterfaces(D.Lit->Handle, &gEfiGraphicsOutputProtocolGuid, &D.Gop,
                                             &gEfiEdidActiveProtocolGuid, &D.Lit->Active, nullptr);
    D.Lit = nullptr;
  }
  // The mode is programmed before the protocols appear, because installing them can notify
  // consumers that draw at once.
  StartScanout(D);
  // Lit is set only after the installation worked; on failure it stays null, and a later Start
  // chooses an output afresh.
  if (!EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&Target->Handle, &gEfiGraphicsOutputProtocolGuid, &D.Gop,
                                                        &gEfiEdidActiveProtocolGuid, &Target->Active, nullptr))) {
    D.Lit = Target;
    DEBUG((DEBUG_INFO, "ZR-GOP lit 0x%08x\n", Target->Adr));
  }
}

Output *OutputWithAdr(Display &D, UINT32 Adr)
{
  for (Output &O : D.Outputs) {
    // An attached output can lack a handle when its installation failed in AddOutputs; it cannot
    // be lit, so it does not match.
    if (O.Attached && (O.Handle != nullptr) && (O.Adr == Adr)) {
      return &O;
    }
  }
  return nullptr;
}

/// The output named by a remaining path that is one _ADR node, else null.
Output *RequestedOutput(Display &D, EFI_DEVICE_PATH_PROTOCOL *Remaining)
{
  // The null check must stay first, as the later tests read the node. The length check makes sure
  // the ADR field lies inside the node before it is read.
  if ((Remaining == nullptr) || IsDevicePathEnd(Remaining) || (DevicePathType(Remaining) != ACPI_DEVICE_PATH) ||
      (DevicePathSubType(Remaining) != ACPI_ADR_DP) ||
      (DevicePathNodeLength(Remaining) < sizeof(ACPI_ADR_DEVICE_PATH))) {
    return nullptr;
  }
  return OutputWithAdr(D, reinterpret_cast<ACPI_ADR_DEVICE_PATH *>(Remaining)->ADR);
}

/// The output that the platform's display-configuration answer allows.
Output *PlatformChoice(Display &D)
{
  ZR_DISPLAY_CONFIG_QUERY_PROTOCOL *Query = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrDisplayConfigQueryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Query)))) {
    return nullptr;
  }
  UINTN Instance = 0;
  EFI_GUID *Type = nullptr;
  VOID *Block = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = Query->QueryDisplayConfig(Query, D.Controller, nullptr, &Instance, &Type, &Block, &Size);
  if (EFI_ERROR(Status) || (Block == nullptr)) {
    return nullptr;
  }
  Output *Choice = nullptr;
  if (Size >= sizeof(ZR_AMD_DISPLAY_LIST_PARAMETER)) {
    const auto *List = static_cast<const ZR_AMD_DISPLAY_LIST_PARAMETER *>(Block);
    for (UINT32 Adr : List->OutputAdr) {
      Output *O = OutputWithAdr(D, Adr);
      // The panel wins wherever it stands in the list; otherwise the first usable output stays.
      // For Intel ids, the list 0x80011300, 0x80011400 first picks the external output and then
      // replaces it with the panel. Ids without a usable output give null and are passed over.
      if ((O == &D.Outputs[kPanel]) || ((Choice == nullptr) && (O != nullptr))) {
        Choice = O;
      }
    }
  }
  // The answer is pool memory to be freed here. Choice points into D.Outputs, not into the block,
  // so it remains valid.
  FreePool(Block);
  return Choice;
}

Output *DefaultOutput(Display &D)
{
  Output *Choice = PlatformChoice(D);
  if (Choice == nullptr) {
    Choice = D.Outputs[kExternal].Handle != nullptr ? &D.Outputs[kExternal] : &D.Outputs[kPanel];
  }
  // With no child at all the fallback is a panel without a handle; that becomes null, which Light
  // ignores.
  return (Choice->Handle != nullptr) ? Choice : nullptr;
}

// Undoes AddOutputs for one output, and Light too if it is the lit one. An output without a handle
// is skipped, so Stop can call this for each output whether or not it was removed before.
VOID RemoveOutput(Display &D, Output &O)
{
  if (O.Handle == nullptr) {
    return;
  }
  if (D.Lit == &O) {
    gBS->UninstallMultipleProtocolInterfaces(O.Handle, &gEfiGraphicsOutputProtocolGuid, &D.Gop,
                                             &gEfiEdidActiveProtocolGuid, &O.Active, nullptr);
    D.Lit = nullptr;
  }
  // The child's open record is closed while its handle is still valid. The next call removes the
  // last of this driver's protocols, and a handle left without protocols ceases to exist.
  gBS->CloseProtocol(D.Controller, &gEfiPciIoProtocolGuid, mBinding.DriverBindingHandle, O.Handle);
  gBS->UninstallMultipleProtocolInterfaces(O.Handle, &gEfiDevicePathProtocolGuid, O.Path,
                                           &gEfiEdidDiscoveredProtocolGuid, &O.Discovered, nullptr);
  // The path is freed after its protocol is uninstalled, since until then the handle database
  // refers to this memory.
  FreePool(O.Path);
  O.Path = nullptr;
  O.Handle = nullptr;
}

// Runs on each Start and fills the gaps: existing children are kept, and one that Stop removed is
// created again. A failure on one output leaves the other unaffected.
VOID AddOutputs(Display &D, const OutputIds &Ids)
{
  for (UINTN Index = 0; Index < kOutputCount; Index++) {
    Output &O = D.Outputs[Index];
    O.Attached = Knob(kAttachKnob[Index]);
    O.Adr = Ids.Adr[Index];
    if (!O.Attached || (O.Handle != nullptr)) {
      continue;
    }
    if (Index == kPanel) {
      BuildPanelEdid(O.Edid);
    } else {
      BuildMonitorEdid(O.Edid);
    }
    O.Discovered = {kEdidBlockSize, O.Edid};
    O.Active = {kEdidBlockSize, O.Edid};
    ACPI_ADR_DEVICE_PATH Node = {};
    Node.Header.Type = ACPI_DEVICE_PATH;
    Node.Header.SubType = ACPI_ADR_DP;
    SetDevicePathNodeLength(&Node.Header, sizeof(Node));
    Node.ADR = O.Adr;
    // The child's path is the controller's path plus one _ADR node, for example a node with
    // 0x80011400 for an Intel panel. The result is a new pool allocation that O.Path owns.
    O.Path = AppendDevicePathNode(D.ControllerPath, &Node.Header);
    if ((O.Path == nullptr) ||
        EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&O.Handle, &gEfiDevicePathProtocolGuid, O.Path,
                                                         &gEfiEdidDiscoveredProtocolGuid, &O.Discovered, nullptr))) {
      if (O.Path != nullptr) {
        FreePool(O.Path);
        O.Path = nullptr;
      }
      O.Handle = nullptr;
      continue;
    }
    EFI_PCI_IO_PROTOCOL *Child = nullptr;
    // This open records the child as belonging to the controller, which is how the firmware finds
    // the handles it passes to Stop. The returned interface itself is not needed.
    gBS->OpenProtocol(D.Controller, &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&Child),
                      mBinding.DriverBindingHandle, O.Handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  }
}

BOOLEAN VbePresent(EFI_PCI_IO_PROTOCOL *PciIo)
{
  UINT16 Id = VbeRead(PciIo, kVbeId);
  return (Id >= kVbeIdFirst) && (Id <= kVbeIdLast);
}

// Reads the 64-byte configuration header as 16 dwords. 0 stands for a failed read or a device that
// is not a display controller.
UINT16 VendorOf(EFI_PCI_IO_PROTOCOL *PciIo)
{
  PCI_TYPE00 Config = {};
  if (EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, sizeof(Config) / sizeof(UINT32), &Config)) ||
      !IS_PCI_DISPLAY(&Config)) {
    return 0;
  }
  return Config.Hdr.VendorId;
}

// Returns 0 when the BAR cannot be described, is not memory, or is smaller than the 3,145,728
// bytes of the mode; Open turns that into EFI_DEVICE_ERROR.
EFI_PHYSICAL_ADDRESS FrameBufferOf(EFI_PCI_IO_PROTOCOL *PciIo)
{
  VOID *Resources = nullptr;
  if (EFI_ERROR(PciIo->GetBarAttributes(PciIo, kFrameBufferBar, nullptr, &Resources))) {
    return 0;
  }
  const auto *Bar = static_cast<const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR *>(Resources);
  EFI_PHYSICAL_ADDRESS Base = 0;
  if ((Bar->Desc == ACPI_ADDRESS_SPACE_DESCRIPTOR) && (Bar->ResType == ACPI_ADDRESS_SPACE_TYPE_MEM) &&
      (Bar->AddrLen >= static_cast<UINT64>(kWidth) * kHeight * 4)) {
    Base = Bar->AddrRangeMin;
  }
  FreePool(Resources);
  return Base;
}

extern "C" EFI_STATUS EFIAPI Supported(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller,
                                       EFI_DEVICE_PATH_PROTOCOL *)
{
  if ((mDisplay.Controller != nullptr) && (mDisplay.Controller != Controller)) {
    return EFI_UNSUPPORTED;  // one display controller
  }
  EFI_PCI_IO_PROTOCOL *PciIo = nullptr;
  EFI_STATUS Status = gBS->OpenProtocol(Controller, &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&PciIo),
                                        This->DriverBindingHandle, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The vendor test comes first, so the VBE ports are not touched for a controller of another
  // vendor.
  BOOLEAN Ours = (IdsOf(VendorOf(PciIo)) != nullptr) && VbePresent(PciIo);
  // The probe must release its BY_DRIVER open, or Open could not take the protocol afterwards.
  gBS->CloseProtocol(Controller, &gEfiPciIoProtocolGuid, This->DriverBindingHandle, Controller);
  return Ours ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS Open(Display &D, EFI_HANDLE Controller)
{
  EFI_STATUS Status = gBS->OpenProtocol(Controller, &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&D.PciIo),
                                        mBinding.DriverBindingHandle, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  D.Controller = Controller;
  Status = gBS->HandleProtocol(Controller, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&D.ControllerPath));
  // Read before the enable below changes the attributes, and also when the device path lookup
  // failed, because Close writes this value back on that route too.
  D.PciIo->Attributes(D.PciIo, EfiPciIoAttributeOperationGet, 0, &D.SavedAttributes);
  if (!EFI_ERROR(Status)) {
    Status = D.PciIo->Attributes(D.PciIo, EfiPciIoAttributeOperationEnable, EFI_PCI_DEVICE_ENABLE, nullptr);
  }
  D.FrameBuffer = EFI_ERROR(Status) ? 0 : FrameBufferOf(D.PciIo);
  D.Info = {};
  D.Info.HorizontalResolution = kWidth;
  D.Info.VerticalResolution = kHeight;
  D.Info.PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
  D.Info.PixelsPerScanLine = kWidth;
  D.Mode = {};
  D.Mode.MaxMode = 1;
  D.Mode.Info = &D.Info;
  D.Mode.SizeOfInfo = sizeof(D.Info);
  D.Mode.FrameBufferBase = D.FrameBuffer;
  D.Mode.FrameBufferSize = static_cast<UINTN>(kWidth) * kHeight * 4;
  D.Gop = {QueryMode, SetMode, Blt, &D.Mode};
  UINTN Size = 0;
  // The conditions run in order and stop at the first failure. The configure call with a null
  // buffer is expected to report RETURN_BUFFER_TOO_SMALL and the needed Size; the second call
  // fills the allocated buffer. If that one fails, D.Blt is already set and Close frees it.
  if ((D.FrameBuffer == 0) ||
      (FrameBufferBltConfigure(reinterpret_cast<VOID *>(static_cast<UINTN>(D.FrameBuffer)), &D.Info, nullptr, &Size) !=
       RETURN_BUFFER_TOO_SMALL) ||
      ((D.Blt = static_cast<FRAME_BUFFER_CONFIGURE *>(AllocatePool(Size))) == nullptr) ||
      RETURN_ERROR(
        FrameBufferBltConfigure(reinterpret_cast<VOID *>(static_cast<UINTN>(D.FrameBuffer)), &D.Info, D.Blt, &Size))) {
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

// Releases what Open took, also after a partial Open. Resetting D comes last, since the calls
// above need its fields, and the null Controller lets a later Start open a controller again.
VOID Close(Display &D)
{
  if (D.Blt != nullptr) {
    FreePool(D.Blt);
  }
  if (D.PciIo != nullptr) {
    D.PciIo->Attributes(D.PciIo, EfiPciIoAttributeOperationSet, D.SavedAttributes, nullptr);
    gBS->CloseProtocol(D.Controller, &gEfiPciIoProtocolGuid, mBinding.DriverBindingHandle, D.Controller);
  }
  D = {};
}

extern "C" EFI_STATUS EFIAPI Start(EFI_DRIVER_BINDING_PROTOCOL *, EFI_HANDLE Controller,
                                   EFI_DEVICE_PATH_PROTOCOL *Remaining)
{
  Display &D = mDisplay;
  if (D.Controller == nullptr) {
    EFI_STATUS Status = Open(D, Controller);
    if (EFI_ERROR(Status)) {
      Close(D);
      return Status;
    }
  } else if (D.Controller != Controller) {
    return EFI_UNSUPPORTED;
  }
  const OutputIds *Ids = IdsOf(VendorOf(D.PciIo));
  if (Ids == nullptr) {
    return EFI_UNSUPPORTED;
  }
  AddOutputs(D, *Ids);
  Output *Target = RequestedOutput(D, Remaining);
  // The default applies only while nothing is lit. If the external output is lit and no usable
  // node is given, Target stays null and Light leaves the picture alone; a node for the attached
  // panel switches to it.
  if ((Target == nullptr) && (D.Lit == nullptr)) {
    Target = DefaultOutput(D);
  }
  Light(D, Target);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI Stop(EFI_DRIVER_BINDING_PROTOCOL *, EFI_HANDLE Controller, UINTN ChildCount,
                                  EFI_HANDLE *Children)
{
  Display &D = mDisplay;
  if (D.Controller != Controller) {
    return EFI_DEVICE_ERROR;
  }
  // A count of zero asks for the controller itself to be stopped. Any output still present is
  // removed first, since Close clears the handles and paths that RemoveOutput works from.
  if (ChildCount == 0) {
    for (Output &O : D.Outputs) {
      RemoveOutput(D, O);
    }
    Close(D);
    return EFI_SUCCESS;
  }
  // Stopping children leaves the controller open, so a later Start goes straight to AddOutputs.
  // Handles that are not ours are ignored.
  for (UINTN Index = 0; Index < ChildCount; Index++) {
    for (Output &O : D.Outputs) {
      if ((O.Handle != nullptr) && (O.Handle == Children[Index])) {
        RemoveOutput(D, O);
      }
    }
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI GetDriverName(EFI_COMPONENT_NAME2_PROTOCOL *This, CHAR8 *Language, CHAR16 **Name)
{
  // The null pair ends the table for the lookup, and the final FALSE selects RFC 4646 language
  // codes such as "en".
  EFI_UNICODE_STRING_TABLE Names[] = {{const_cast<CHAR8 *>("en"), MutableText(u"ZR Board Display Driver"_c16)},
                                      {nullptr, nullptr}};
  return LookupUnicodeString2(Language, This->SupportedLanguages, Names, Name, FALSE);
}

extern "C" EFI_STATUS EFIAPI GetControllerName(EFI_COMPONENT_NAME2_PROTOCOL *, EFI_HANDLE, EFI_HANDLE, CHAR8 *,
                                               CHAR16 **)
{
  return EFI_UNSUPPORTED;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI DisplayGopEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  // The binding handle is the image handle, and the same handle serves as agent in each open and
  // close of the PCI I/O protocol, which have to match.
  mBinding = {Supported, Start, Stop, 0x10, ImageHandle, ImageHandle};
  mName = {GetDriverName, GetControllerName, const_cast<CHAR8 *>("en")};
  return EfiLibInstallDriverBindingComponentName2(ImageHandle, SystemTable, &mBinding, ImageHandle, nullptr, &mName);
}
