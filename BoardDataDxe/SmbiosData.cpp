/** @file
  Completing the platform's SMBIOS tables with what only the board knows.
**/

#include "BoardData.h"
#include "SmbiosTables.h"

extern "C" {
#include <Guid/ZrPlatformIds.h>
#include <Library/BaseLib.h>
#include <Library/GpioPadAccessLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace BoardData {
namespace {

constexpr UINT32 kStepSmbios = 0xF09;
constexpr UINT32 kDisplayStrapGroup = 1;
constexpr UINT32 kDisplayStrapPad = 11;
constexpr UINT32 kMsrTurboRatioLimit = 0x1AD;

constexpr UINT32 kBiosCharacteristics = 0x00400011;
constexpr UINT8 kBiosCharacteristicsExtension[] = {0x83, 0x00};
constexpr UINT8 kChassisNotebook = 10;
constexpr UINT8 kMemoryDeviceBlock[12] = {0xFF, 0xFF};
constexpr CHAR8 kBlankText[] = " ";

// Structure offsets of the fields changed.
constexpr UINTN kType0Characteristics = 10;
constexpr UINTN kType0CharacteristicsExtension = 18;
constexpr UINTN kType0EcRelease = 22;
constexpr UINTN kType1Family = 26;
constexpr UINTN kType2Version = 6;
constexpr UINTN kType3ChassisType = 5;
constexpr UINTN kType4MaxSpeed = 20;
constexpr UINTN kType17DeviceLocator = 16;
constexpr UINTN kType17BankLocator = 17;
constexpr UINTN kType17Block = 23;
constexpr UINTN kType17AssetTag = 25;

BOOLEAN DisplayPortStrap()
{
  UINT8 Level = 0;
  return !EFI_ERROR(GetGpioInputValue(GpioPadId(kDisplayStrapGroup, kDisplayStrapPad), &Level)) && (Level == 1);
}

VOID *Data(const VOID *Constant)
{
  return const_cast<VOID *>(Constant);
}

}  // namespace

extern "C" VOID EFIAPI PublishSmbiosData(EFI_EVENT Event, VOID *Context)
{
  ZR_SMBIOS_UPDATE_PROTOCOL *Smbios = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrSmbiosUpdateProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Smbios))) ||
      (Smbios == nullptr)) {
    return;
  }
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepSmbios, FALSE);

  BOOLEAN DisplayPortFirst = DisplayPortStrap();
  UINT32 Characteristics = kBiosCharacteristics;
  Smbios->UpdateSmbiosField(0, kType0Characteristics, &Characteristics);
  Smbios->UpdateSmbiosField(0, kType0CharacteristicsExtension, Data(kBiosCharacteristicsExtension));
  UINT32 EcRelease = EcReleaseValue(EcVersionText());
  Smbios->UpdateSmbiosField(0, kType0EcRelease, &EcRelease);

  UINT32 PlatformId = PcdGet32(PcdPlatformId);
  Smbios->UpdateSmbiosField(1, kType1Family, Data(ProductFamilyFor(PlatformId)));
  Smbios->UpdateSmbiosField(2, kType2Version, &EcRelease);
  UINT8 Chassis = kChassisNotebook;
  Smbios->UpdateSmbiosField(3, kType3ChassisType, &Chassis);
  UINT16 MaxSpeed = static_cast<UINT16>((AsmReadMsr64(kMsrTurboRatioLimit) & 0xFF) * 100);
  Smbios->UpdateSmbiosField(4, kType4MaxSpeed, &MaxSpeed);

  SmbiosBoardData Board = SmbiosDataFor(PlatformId, DisplayPortFirst);
  for (UINTN Index = 0; Index < Board.PortCount; Index++) {
    Smbios->AddSmbiosRecord(8, Data(Board.Ports[Index]));
  }
  for (UINTN Index = 0; Index < Board.SlotCount; Index++) {
    Smbios->AddSmbiosRecord(9, Data(Board.Slots[Index]));
  }
  if (Board.DeviceLocators != nullptr) {
    Smbios->UpdateSmbiosField(17, kType17DeviceLocator, Data(Board.DeviceLocators));
    Smbios->UpdateSmbiosField(17, kType17BankLocator, Data(Board.BankLocators));
  }
  Smbios->UpdateSmbiosField(17, kType17Block, Data(kMemoryDeviceBlock));
  Smbios->UpdateSmbiosField(17, kType17AssetTag, Data(kBlankText));
  Smbios->AddSmbiosRecord(41, Data(&kOnboardGraphics));
  ReportCheckpoint(kStepSmbios, TRUE);
}

}  // namespace BoardData
