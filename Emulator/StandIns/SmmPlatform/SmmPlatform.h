/** @file
  The board's SMM platform: the dispatchers OVMF lacks, the EC mailbox and
  the ACPI data areas.
**/

#ifndef SMM_PLATFORM_H_
#define SMM_PLATFORM_H_

#include <Zr/Cxx.h>

extern "C" {
#include <PiSmm.h>
}

namespace SmmPlatform {

/// Software SMI values that stand for the platform's sleep trap and power button.
enum TrapValue : UINT8 { TrapS3 = 0xA3, TrapS4 = 0xA4, TrapS5 = 0xA5, TrapPowerButton = 0xAB };

EFI_STATUS InstallDispatchers();
EFI_STATUS InstallEcMailbox();
EFI_STATUS InstallDataAreas();
EFI_STATUS InstallSettingRegistry();

}  // namespace SmmPlatform

#endif
