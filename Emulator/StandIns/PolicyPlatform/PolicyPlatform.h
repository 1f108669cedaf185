/** @file
  The board's platform services around the boot-time policies.
**/

#ifndef ZR_POLICY_PLATFORM_H_
#define ZR_POLICY_PLATFORM_H_

#include <Zr/Cxx.h>

/// fw_cfg text of File into Buffer (not NUL-terminated); FALSE when absent.
BOOLEAN ReadFwCfgText(CONST CHAR8 *File, CHAR8 *Buffer, UINTN Capacity, UINTN *Size);
UINT8 HexValue(CHAR8 Character);

VOID InstallCoverPlatform();
VOID InstallBatteryPlatform();

extern "C" {
/// At ReadyToBoot: the DMAR table and the PCR 7 action events as log lines.
VOID EFIAPI DumpPolicyEvidence(VOID);
}

#endif
