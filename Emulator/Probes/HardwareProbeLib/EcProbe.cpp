/** @file
  EC RAM through EcRamAccessLib: write a byte, read it back.
**/

#include <Zr/Cxx.h>

#include "HardwareProbe.h"

extern "C" {
#include <Library/EcRamAccessLib.h>
}

extern "C" BOOLEAN EFIAPI ProbeEcRam(CONST CHAR8 *Phase, CONST CHAR8 *Check, UINT8 Address, UINT8 Value)
{
  EFI_STATUS Status = EcWriteRamByte(Address, Value);
  if (EFI_ERROR(Status)) {
    ProbeFail(Phase, Check, "EcWriteRamByte(0x%02x): %r", Address, Status);
    return FALSE;
  }
  UINT8 Read = static_cast<UINT8>(~Value);
  Status = EcReadRamByte(Address, &Read);
  if (EFI_ERROR(Status)) {
    ProbeFail(Phase, Check, "EcReadRamByte(0x%02x): %r", Address, Status);
    return FALSE;
  }
  if (Read != Value) {
    ProbeFail(Phase, Check, "EC RAM 0x%02x reads 0x%02x after writing 0x%02x", Address, Read, Value);
    return FALSE;
  }
  ProbePass(Phase, Check);
  return TRUE;
}
