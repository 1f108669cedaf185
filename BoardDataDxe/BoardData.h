/** @file
  The pieces of the board data driver.
**/

#ifndef BOARD_DATA_DXE_BOARD_DATA_H_
#define BOARD_DATA_DXE_BOARD_DATA_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Protocol/ErrorSignal.h>
#include <Protocol/PlatformSupport.h>
}

namespace BoardData {

//
// Pure rules, reachable from host tests.
//

/// What the platform-support record depends on.
struct PlatformSupportFacts {
  BOOLEAN TxtOnFirstRead;   ///< IntelTechnologiesOptions byte 2 nonzero at the first read
  BOOLEAN TxtOnSecondRead;  ///< ... at the second read
  BOOLEAN AllUsbPortsDisabled;
  UINT32 PlatformId;
};

/// Writes the board's bytes of the record; the others keep their values.
VOID FillPlatformSupport(UINT8 *Record, const PlatformSupportFacts &Facts);

/// EC register 0xBC's board value.
UINT8 BoardFanValue(UINT32 PlatformId, UINT8 LowFanSelect, UINT16 DgpuDeviceId);

/// The EC release value of the six version characters (hex digits, others 0).
UINT32 EcReleaseValue(const CHAR8 (&Text)[6]);

/// TRUE for the panels whose brightness map must stay empty.
BOOLEAN PanelNeedsEmptyBrightnessMap(UINT32 PanelId);

//
// The driver's layers.
//

extern "C" {
EFI_STATUS EFIAPI SignalErrorCode(UINT32 Major, UINT32 Minor);
EFI_STATUS EFIAPI GetPlatformSupport(UINT8 *Record);
VOID EFIAPI PublishSmbiosData(EFI_EVENT Event, VOID *Context);
VOID EFIAPI FixPanelBrightnessTable(EFI_EVENT Event, VOID *Context);
}

/// Installs PlatformSupportProtocol and programs the board's EC registers.
EFI_STATUS InstallPlatformSupport();

/// Reads the EC firmware version through the keyboard controller.
VOID ReadEcVersion();

/// The version characters ReadEcVersion got (zero where it got none).
const CHAR8 (&EcVersionText())[6];

/// Reports CheckpointCode begin (0xF0F08nnn) or end (0xF0F09nnn) of a step.
VOID ReportCheckpoint(UINT32 Step, BOOLEAN End);

}  // namespace BoardData

#endif
