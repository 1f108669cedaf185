/** @file
  The camera ISP behind its USB video-class extension unit: the three
  request kinds, ISP registers and memory, SPI-flash data transfers and
  finding the camera again.
**/

#ifndef CAMERA_ISP_TRANSPORT_H_
#define CAMERA_ISP_TRANSPORT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <IndustryStandard/Usb.h>
#include <Protocol/DevicePath.h>
#include <Protocol/UsbIo.h>
}

namespace Camera {

constexpr UINTN kPathTextChars = 256;

/// The camera being flashed; zeroed before each update.
struct CameraIspDevice {
  EFI_USB_IO_PROTOCOL *UsbIo;
  CHAR16 PathText[kPathTextChars];  ///< device path as text, truncated to 255 characters
  UINT16 UnitIndex;                 ///< unit id << 8 | interface 0; 0 = none
  USB_DEVICE_DESCRIPTOR Descriptor;
};

// Extension-unit selectors.
enum : UINT8 {
  kSelRegisterAddress = 0x02,
  kSelRegisterData = 0x03,
  kSelOpcodeIndex = 0x07,
  kSelOpcodeValue = 0x08,
  kSelPlainErase = 0x09,
  kSelEraseSector = 0x0D,
  kSelFlashAddress = 0x0E,
  kSelFlashData = 0x0F,
  kSelOpcodeMode = 0x10,
  kSelRawAnswer = 0x17,
  kSelMemoryAddress = 0x1A,
  kSelMemoryData = 0x1B,
  kSelImageDigest = 0x1F,
};

// ISP registers.
enum : UINT16 {
  kRegLineMarker = 0x209E,  ///< 0x3E on the p/q families
  kRegLineRevision = 0x209F,
  kRegLineFlags = 0x20A1,
  kRegFamily = 0x20FF,
  kRegFamilyVariant = 0x20D0,
  kRegUpdateMode = 0x20D8,
  kRegRegionLayout = 0x20D9,  ///< bit 7: dual-region layout
  kRegRegionAck = 0x20DA,
  kRegRegionC = 0x20DC,
  kRegRegionD = 0x20DD,
  kRegRestart0 = 0x2030,
  kRegRestart1 = 0x2031,
  kRegRestart2 = 0x2032,
  kRegRestart3 = 0x2033,
  kRegRestart4 = 0x2034,
  kRegFlashAccess = 0x041D,
  kRegBankBusy = 0x6000,
  kRegBankAssist = 0x6001,
  kRegSpiData = 0x2C24,
  kRegSpiControl = 0x2C25,
  kRegSpiParam26 = 0x2C26,
  kRegSpiParam27 = 0x2C27,
  kRegSpiParam2A = 0x2C2A,
  kRegSpiParam2B = 0x2C2B,
  kRegSpiParam2C = 0x2C2C,
};

// Values of the update-mode register.
enum : UINT8 {
  kUpdateModeEnter = 0x5A,
  kUpdateModeRestart = 0xA5,
  kUpdateModeHandOver = 0x78,
};

constexpr UINT32 kFlashSectorSize = 0x1000;
constexpr UINT32 kTransferTimeoutMs = 3000;
constexpr UINT16 kUnitCandidates[] = {0x0300, 0x0400};

EFI_STATUS XuGetLen(const CameraIspDevice &Device, UINT8 Selector, UINT16 *Length);
EFI_STATUS XuGetCur(const CameraIspDevice &Device, UINT8 Selector, VOID *Buffer, UINT16 Length);
EFI_STATUS XuSetCur(const CameraIspDevice &Device, UINT8 Selector, CONST VOID *Buffer, UINT16 Length);

/// The chunk size of flash data transfers; never 0.
EFI_STATUS GetFlashChunk(const CameraIspDevice &Device, UINT16 *Chunk);

EFI_STATUS ReadUsbDeviceDescriptor(EFI_USB_IO_PROTOCOL *UsbIo, USB_DEVICE_DESCRIPTOR *Descriptor);
EFI_STATUS ReadIspRegister(const CameraIspDevice &Device, UINT16 Address, UINT8 *Value);
EFI_STATUS WriteIspRegister(const CameraIspDevice &Device, UINT16 Address, UINT8 Value);
EFI_STATUS ReadIspMemory32(const CameraIspDevice &Device, UINT32 Address, UINT8 Value[4]);

EFI_STATUS ReadIspFlash(const CameraIspDevice &Device, UINT32 Address, UINT16 Length, VOID *Buffer);
EFI_STATUS ProgramIspFlash(const CameraIspDevice &Device, UINT32 Address, UINT16 Length, CONST VOID *Data);
EFI_STATUS EraseIspFlashSector(const CameraIspDevice &Device, UINT16 Sector);
EFI_STATUS ReadIspFlashSector(const CameraIspDevice &Device, UINT16 Sector, UINT8 *Buffer4K);

/// Bounded busy poll: register Address every IntervalUs until it reads 0.
EFI_STATUS WaitIspRegisterClear(const CameraIspDevice &Device, UINT16 Address, UINTN IntervalUs);

UINT16 FindIspExtensionUnit(EFI_USB_IO_PROTOCOL *UsbIo);

/// The handle's own device path; NULL when it has none.
EFI_DEVICE_PATH_PROTOCOL *DevicePathOf(EFI_HANDLE Handle);

/// TRUE for a composite video camera: device class EF/02/01, interface 0x0E.
BOOLEAN IsVideoCamera(CONST USB_DEVICE_DESCRIPTOR &Device, CONST USB_INTERFACE_DESCRIPTOR &Interface);

EFI_STATUS FindCameraByIndex(CameraIspDevice *Device, UINT8 Index);
EFI_STATUS FindCameraByPathText(CameraIspDevice *Device, CONST CHAR16 *Text);
EFI_STATUS FindCameraById(CameraIspDevice *Device, UINT16 VendorId, UINT16 ProductId);

/// After the ISP restarted: by path text, else by the kept ids, else by the
/// ISP's update-mode ids; each try after a 1 s pause.
EFI_STATUS RefindCamera(CameraIspDevice *Device, UINT16 UpdateModeProductId);

constexpr UINT16 kUpdateModeVendorId = 0x1BCF;
constexpr UINT16 kUpdateModeProductIdN = 0x0B12;
constexpr UINT16 kUpdateModeProductIdPq = 0x0B19;

}  // namespace Camera

#endif
