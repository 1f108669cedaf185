/** @file
  The ISP's SPI flash: identification by JEDEC id, the command sets the ISP
  is loaded with, the family of the ISP, write protection and restart.
**/

#ifndef CAMERA_SPI_FLASH_H_
#define CAMERA_SPI_FLASH_H_

#include "IspTransport.h"

namespace Camera {

constexpr UINT8 kSpiIdJedec = 0x9F;
constexpr UINT8 kSpiIdManufacturer = 0x90;
constexpr UINT8 kSpiIdElectronic = 0xAB;
constexpr UINT8 kOpcodeSetCount = 7;  ///< sets 0..6 have image-byte values
constexpr UINT8 kFamilyUnknown = 'd';

/// Flash type from the id read with Command; 0 = not in the table.
UINT8 IdentifySpiFlash(CONST UINT8 Id[3], UINT8 Command);
UINT8 SpiOpcodeSetForType(UINT8 Type);
/// The 13 bytes of a command set (slots 1..12 and the mode byte).
CONST UINT8 *SpiOpcodeSet(UINT8 Set);

EFI_STATUS LoadSpiOpcodeSet(const CameraIspDevice &Device, UINT8 Set);
EFI_STATUS ReadSpiFlashId(const CameraIspDevice &Device, UINT8 Command, UINT8 Id[3]);
EFI_STATUS ReadSpiFlashIdByRegisters(const CameraIspDevice &Device, UINT8 Id[3]);
EFI_STATUS DetectSpiFlashType(const CameraIspDevice &Device, UINT8 *Type);
EFI_STATUS DetectIspFamily(const CameraIspDevice &Device, UINT8 *Family);
EFI_STATUS WaitIspSpiIdle(const CameraIspDevice &Device);
EFI_STATUS ClearSpiWriteProtect(const CameraIspDevice &Device, UINT8 Type);
EFI_STATUS UnlockSpiFlash(const CameraIspDevice &Device, UINT8 Family, UINT8 Type);
EFI_STATUS RestartIsp(const CameraIspDevice &Device, UINT8 Family);

/// Family letter from the two family registers (pure form of DetectIspFamily);
/// Family is left alone for the values that name none.
VOID FamilyFromRegisters(UINT8 LineMarker, UINT8 FamilyCode, UINT8 Variant, UINT8 *Family);

inline BOOLEAN IsBankFamily(UINT8 Family)
{
  return (Family == 'p') || (Family == 'q');
}

inline BOOLEAN IsSelfUnlockingFamily(UINT8 Family)
{
  return (Family == 'n') || IsBankFamily(Family);
}

}  // namespace Camera

#endif
