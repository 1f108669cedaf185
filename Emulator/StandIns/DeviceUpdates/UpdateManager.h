/** @file
  The parts of the board's update manager: its screens and the PD
  controller list.
**/

#ifndef ZR_STAND_IN_UPDATE_MANAGER_H_
#define ZR_STAND_IN_UPDATE_MANAGER_H_

extern "C" {
#include <Uefi.h>
}

EFI_STATUS EFIAPI ShowUpdateProgress(EFI_GUID *PackageGuid, UINT16 Line1, UINT16 Line2, UINT16 Line3, UINT16 TitleId,
                                     CHAR16 *CurrentVersionText, CHAR16 *NewVersionText, UINT8 Percent, UINT8 Flag);
EFI_STATUS EFIAPI ShowUpdateError(EFI_GUID *PackageGuid, UINT16 Line1, UINT16 Line2, UINT16 Line3, UINT16 Line4,
                                  UINT16 TitleId, UINT16 InfoStringId);

/// PdControllerInventoryProtocol over the board's PD controller models.
VOID InstallPdInventory();

#endif
