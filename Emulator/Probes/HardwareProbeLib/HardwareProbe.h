/** @file
  The hardware checks that the board's probes run in PEI, DXE and SMM, and
  the marks each phase leaves in the device models for the board tests.

  A probe runs when QEMU's fw_cfg file opt/zr/probe names "hardware" (the
  file holds words apart by spaces, commas or new lines). Each check prints
  one debug-log line: "ZR-PROBE <phase>.<check> PASS" or
  "ZR-PROBE <phase>.<check> FAIL <detail>".
**/

#ifndef ZR_HARDWARE_PROBE_H_
#define ZR_HARDWARE_PROBE_H_

#include <Uefi.h>

#define ZR_PROBE_FW_CFG_FILE "opt/zr/probe"
#define ZR_PROBE_WORD        "hardware"

/// EC RAM byte that each phase writes: address and value.
#define ZR_PROBE_EC_PEI             0xA0
#define ZR_PROBE_EC_PEI_VALUE       0x50  // 'P'
#define ZR_PROBE_EC_DXE             0xA1
#define ZR_PROBE_EC_DXE_VALUE       0x44  // 'D'
#define ZR_PROBE_EC_DXE_PCI         0xA2  // written after PCI enumeration moved the models
#define ZR_PROBE_EC_DXE_PCI_VALUE   0x45  // 'E'
#define ZR_PROBE_EC_SMM_ENTRY       0xA3
#define ZR_PROBE_EC_SMM_ENTRY_VALUE 0x53  // 'S'
#define ZR_PROBE_EC_SMM_LOCK        0xA4  // written at SMM ReadyToLock
#define ZR_PROBE_EC_SMM_LOCK_VALUE  0x4C  // 'L'
#define ZR_PROBE_EC_SMM_LATE        0xA5  // written in an SMI after the lock, SMRAM protections on
#define ZR_PROBE_EC_SMM_LATE_VALUE  0x52  // 'R'

/// Locked pad whose PMode each phase changes: group 3, one pad per phase.
#define ZR_PROBE_GPIO_GROUP   3
#define ZR_PROBE_GPIO_PAD_PEI 4
#define ZR_PROBE_GPIO_PAD_DXE 5
#define ZR_PROBE_GPIO_PAD_SMM 6

/// Upper CMOS byte of each phase; DXE writes inside the checksummed range.
#define ZR_PROBE_CMOS_PEI       0x68
#define ZR_PROBE_CMOS_PEI_VALUE 0x50
#define ZR_PROBE_CMOS_DXE       0x20
#define ZR_PROBE_CMOS_DXE_VALUE 0x44
#define ZR_PROBE_CMOS_SMM       0x69
#define ZR_PROBE_CMOS_SMM_VALUE 0x53

#ifdef __cplusplus
extern "C" {
#endif

/// TRUE when the Size bytes of List name Word among their words.
BOOLEAN EFIAPI ProbeListNames(CONST CHAR8 *List, UINTN Size, CONST CHAR8 *Word);

VOID EFIAPI ProbePass(CONST CHAR8 *Phase, CONST CHAR8 *Check);
VOID EFIAPI ProbeFail(CONST CHAR8 *Phase, CONST CHAR8 *Check, CONST CHAR8 *Format, ...);

/// Writes Value to EC RAM Address with EcRamAccessLib and reads it back.
BOOLEAN EFIAPI ProbeEcRam(CONST CHAR8 *Phase, CONST CHAR8 *Check, UINT8 Address, UINT8 Value);

/// Changes the PMode of a pad of ZR_PROBE_GPIO_GROUP whose PADCFGLOCK bit is
/// set (setting it first when the board came without) with
/// GpioPadAccessLib; the pad must end changed and still locked.
BOOLEAN EFIAPI ProbeLockedPad(CONST CHAR8 *Phase, UINT32 PadNumber);

/// Writes and reads back an upper CMOS byte through the raw ports.
BOOLEAN EFIAPI ProbeUpperCmosByte(CONST CHAR8 *Phase, UINT8 Index, UINT8 Value);

#ifdef __cplusplus
}
#endif

#endif
