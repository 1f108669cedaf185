/** @file
  Recovery of PD controllers whose firmware is not running, from the images
  of the update package, with an attempt counter in CMOS that stops after
  three tries until a boot finds every controller healthy.
**/

#include "TypeCPdUpdate.h"

extern "C" {
#include <Library/DevFwUpdateLib.h>
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace TypeCPd {

namespace {

constexpr UINT8 kCmosIndex = 0x70;
constexpr UINT8 kCmosData = 0x71;
constexpr UINT8 kAttemptCounter = 0x75;
constexpr UINT8 kMaxAttempts = 3;
constexpr UINT32 kRecoveryDisabled = BIT0;

UINT8 ReadCmos(UINT8 Index)
{
  IoWrite8(kCmosIndex, Index);
  return IoRead8(kCmosData);
}

VOID WriteCmos(UINT8 Index, UINT8 Value)
{
  IoWrite8(kCmosIndex, Index);
  IoWrite8(kCmosData, Value);
}

BOOLEAN NeedsRecovery(const ZR_PD_CONTROLLER_RECORD &Record)
{
  return (Record.ImageState == 0) || ((Record.ImageState != 2) && (Record.SingleImage == 0));
}

CONST CHAR16 *RecoveryFile(UINT16 SiliconId)
{
  switch (SiliconId) {
  case 0x2100:
  case 0x2101: return u"CCG5.bin"_c16;
  case 0x2A01: return u"CCG5C.bin"_c16;
  case 0x2F01: return u"ACG1F.bin"_c16;
  default: return nullptr;
  }
}

VOID EFIAPI RecoverPdControllers(EFI_EVENT Event, VOID *)
{
  UINTN Count = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  BOOLEAN Needed = FALSE;
  UINT8 Attempts = ReadCmos(kAttemptCounter);
  PcdSetBoolS(PcdPdRecoveryActive, FALSE);
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (!EFI_ERROR(GetControllersCached(&Count, &Records))) {
    for (UINTN Index = 0; Index < Count; Index++) {
      if (!NeedsRecovery(Records[Index])) {
        continue;
      }
      Needed = TRUE;
      if (Attempts >= kMaxAttempts) {
        continue;
      }
      Attempts++;
      WriteCmos(kAttemptCounter, Attempts);
      PcdSetBoolS(PcdPdRecoveryActive, TRUE);
      PcdSet8S(PcdPdRecoveryAddress, static_cast<UINT8>(Records[Index].I2cAddress >> 1));
      CONST CHAR16 *Name = RecoveryFile(Records[Index].SiliconId);
      if ((Name == nullptr) || (Manager == nullptr)) {
        continue;
      }
      Zr::PoolPtr<UINT8> Data;
      UINTN Size = 0;
      if (EFI_ERROR(Manager->ReadUpdateFile(Data.VoidSlot(), &Size, MutableText(Name))) || !Data ||
          (Size < sizeof(ZR_UPDATE_IMAGE_HEADER)) ||
          (reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Data.Get())->Capsule.CapsuleImageSize > Size)) {
        continue;
      }
      SignalFirmwareUpdateActive(TRUE);
      EFI_STATUS Status = UpdateDeviceFromImage(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Data.Get()));
      SignalFirmwareUpdateActive(FALSE);
      if (!EFI_ERROR(Status)) {
        gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
      }
    }
  }
  if (!Needed && (ReadCmos(kAttemptCounter) != 0)) {
    WriteCmos(kAttemptCounter, 0);
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
}

}  // namespace

VOID ScheduleRecovery()
{
  UINT32 CommandStatus = 0;
  if (!EFI_ERROR(ReadFwUpdateCmdSts(&CommandStatus)) && ((CommandStatus & kRecoveryDisabled) != 0)) {
    return;
  }
  UINTN Count = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  BOOLEAN Needed = FALSE;
  if (!EFI_ERROR(GetControllersCached(&Count, &Records))) {
    for (UINTN Index = 0; Index < Count; Index++) {
      Needed = Needed || NeedsRecovery(Records[Index]);
    }
  }
  if (!Needed) {
    if (ReadCmos(kAttemptCounter) != 0) {
      WriteCmos(kAttemptCounter, 0);
    }
    return;
  }
  EFI_HANDLE Marker = nullptr;
  gBS->InstallProtocolInterface(&Marker, &gZrPendingWorkMarkerGuid, EFI_NATIVE_INTERFACE, nullptr);
  RunNowOrAtDisplayReady(RecoverPdControllers);
}

}  // namespace TypeCPd
