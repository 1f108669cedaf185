/** @file
  CMOS bank 0, the PCH root ports and the module behind them, the radio HOB,
  and the platform's GPIO, USB port and EC services.
**/

#include "RadioPolicyDriver.h"

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/GpioPadAccessLib.h>
#include <Library/HobLib.h>
#include <Library/IoLib.h>
}

namespace Radio {
namespace {

constexpr UINT16 kCmosIndexPort = 0x70;
constexpr UINT16 kCmosDataPort = 0x71;
constexpr UINT8 kCmosStatusA = 0x0A;
constexpr UINT8 kUpdateInProgress = 0x80;
constexpr UINT8 kFirstRtcRegisterAfterTime = 10;
/// The update flag clears within 2 ms; the bound only keeps a dead RTC from hanging the boot.
constexpr UINTN kUpdateWaitReads = 100000;

constexpr UINTN kPrivateConfigBase = 0xFD000000;
constexpr UINTN kEcamBase = 0xF0000000;
constexpr UINT8 kPchLp = 2;

constexpr UINTN kVendorId = 0x00;
constexpr UINTN kSecondaryBus = 0x19;
constexpr UINTN kSubordinateBus = 0x1A;
constexpr UINTN kSubsystemVendorId = 0x2C;
constexpr UINTN kSubsystemId = 0x2E;
constexpr UINTN kPcieCapabilities = 0x42;
constexpr UINT16 kSlotImplemented = 0x0100;
constexpr UINTN kLinkStatus = 0x52;
constexpr UINT16 kDataLinkActive = 0x2000;
constexpr UINTN kSlotStatus = 0x5A;
constexpr UINT16 kPresenceDetect = 0x0040;
constexpr UINT8 kTemporaryBus = 0x78;

UINTN Ecam(UINT8 Bus, UINT8 Device, UINT8 Function, UINTN Register)
{
  return kEcamBase + (UINTN{Bus} << 20) + (UINTN{Device} << 15) + (UINTN{Function} << 12) + Register;
}

VOID SelectCmos(UINT8 Index)
{
  if (Index < kFirstRtcRegisterAfterTime) {
    IoWrite8(kCmosIndexPort, kCmosStatusA);
    for (UINTN Read = 0; (Read < kUpdateWaitReads) && ((IoRead8(kCmosDataPort) & kUpdateInProgress) != 0); Read++) {}
  }
  IoWrite8(kCmosIndexPort, Index);
}

VOID UpdateCmosBank0Checksum(UINT8 First, UINT8 Last)
{
  UINT8 Bytes[0x2E];
  UINTN Count = static_cast<UINTN>(Last - First);
  for (UINTN Offset = 0; Offset < Count; Offset++) {
    Bytes[Offset] = CmosBank0Read(static_cast<UINT8>(First + Offset));
  }
  UINT16 Sum = Bank0Checksum(Zr::ByteView(Bytes, Count));
  SelectCmos(Last);
  IoWrite8(kCmosDataPort, static_cast<UINT8>(Sum >> 8));
  SelectCmos(static_cast<UINT8>(Last + 1));
  IoWrite8(kCmosDataPort, static_cast<UINT8>(Sum));
}

}  // namespace

UINT8 CmosBank0Read(UINT8 Index)
{
  SelectCmos(Index);
  return IoRead8(kCmosDataPort);
}

VOID CmosBank0Write(UINT8 Index, UINT8 Value)
{
  SelectCmos(Index);
  IoWrite8(kCmosDataPort, Value);
  UINT8 First = 0;
  UINT8 Last = 0;
  if (Bank0ChecksumRange(Index, &First, &Last)) {
    UpdateCmosBank0Checksum(First, Last);
  }
}

EFI_STATUS GetRadioModuleInfoHob(CONST ZR_RADIO_MODULE_INFO **Info)
{
  VOID *Hob = GetFirstGuidHob(&gZrRadioModuleInfoHobGuid);
  // The HOB comes from outside: it must hold every field read.
  if ((Hob == nullptr) || (GET_GUID_HOB_DATA_SIZE(Hob) < sizeof(ZR_RADIO_MODULE_INFO))) {
    return EFI_NOT_FOUND;
  }
  *Info = static_cast<CONST ZR_RADIO_MODULE_INFO *>(GET_GUID_HOB_DATA(Hob));
  return EFI_SUCCESS;
}

EFI_STATUS GetPcieRootPortLocation(UINTN Index, UINT8 *Device, UINT8 *Function)
{
  RootPortRow Row;
  if (!FindRootPortRow(Index, DetectPchSeries() == kPchLp, &Row)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Config = MmioRead32(kPrivateConfigBase | (UINTN{Row.PortId} << 16));
  *Device = Row.Device;
  *Function = RootPortFunction(Index, Row, Config);
  return EFI_SUCCESS;
}

BOOLEAN IsRootPortLinkUp(UINT8 Device, UINT8 Function)
{
  if (MmioRead16(Ecam(0, Device, Function, kVendorId)) == 0xFFFF) {
    return FALSE;
  }
  UINTN Capabilities = Ecam(0, Device, Function, kPcieCapabilities);
  MmioOr16(Capabilities, kSlotImplemented);
  if (((MmioRead16(Capabilities) & kSlotImplemented) != 0) &&
      ((MmioRead16(Ecam(0, Device, Function, kSlotStatus)) & kPresenceDetect) != 0)) {
    return TRUE;
  }
  return (MmioRead16(Ecam(0, Device, Function, kLinkStatus)) & kDataLinkActive) != 0;
}

VOID ReadModuleBehindPort(UINT8 Device, UINT8 Function, UINT32 *VidDid, UINT32 *SubsystemId)
{
  UINT8 Secondary = MmioRead8(Ecam(0, Device, Function, kSecondaryBus));
  UINT8 Subordinate = MmioRead8(Ecam(0, Device, Function, kSubordinateBus));
  UINT8 Bus = Secondary;
  if (Secondary == 0) {
    // Not enumerated yet: lend the port a bus for the read.
    MmioWrite8(Ecam(0, Device, Function, kSecondaryBus), kTemporaryBus);
    MmioWrite8(Ecam(0, Device, Function, kSubordinateBus), kTemporaryBus);
    Bus = kTemporaryBus;
  }
  *VidDid = MmioRead32(Ecam(Bus, 0, 0, kVendorId));
  *SubsystemId = (static_cast<UINT32>(MmioRead16(Ecam(Bus, 0, 0, kSubsystemId))) << 16) |
                 MmioRead16(Ecam(Bus, 0, 0, kSubsystemVendorId));
  if (Secondary == 0) {
    MmioWrite8(Ecam(0, Device, Function, kSecondaryBus), 0);
    MmioWrite8(Ecam(0, Device, Function, kSubordinateBus), Subordinate);
  }
}

VOID SetGpioPad(UINT32 Group, UINT32 Pad, UINT32 Mode, UINT32 Value)
{
  if (gState.Gpio != nullptr) {
    gState.Gpio->SetGpioPad(Group, Pad, Mode, Value);
  }
}

VOID SetPortConfig(UINT16 Word, UINT8 Port)
{
  if (gState.UsbPorts != nullptr) {
    gState.UsbPorts->SetPortConfig(Word, Port);
  }
}

SlotStrap ReadSlotStraps()
{
  if (gState.Gpio == nullptr) {
    return SlotStrap::None;
  }
  return DecodeSlotStraps(gState.Gpio->GetGpioPad(3, 16), gState.Gpio->GetGpioPad(6, 1), gState.Gpio->GetGpioPad(6, 2));
}

VOID EcUpdateByte(UINT8 Address, UINT8 Clear, UINT8 Set)
{
  UINT8 Value = 0;
  if (!EFI_ERROR(EcReadRamByte(Address, &Value))) {
    EcWriteRamByte(Address, static_cast<UINT8>((Value & ~Clear) | Set));
  }
}

}  // namespace Radio
