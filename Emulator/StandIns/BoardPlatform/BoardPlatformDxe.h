/** @file
  The board's DXE platform stand-in.
**/

#ifndef ZR_BOARD_PLATFORM_DXE_H_
#define ZR_BOARD_PLATFORM_DXE_H_

#include <Zr/Cxx.h>

/// Installs the SMBIOS completion service (once the platform's tables stand).
VOID InstallSmbiosUpdate();

/// Logs the SMBIOS entry point and table as ZR-SMBIOS-DUMP lines.
VOID DumpSmbiosTables();

#endif
