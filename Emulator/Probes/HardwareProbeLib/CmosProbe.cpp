/** @file
  An upper CMOS byte through the raw index/data ports, for the phases that
  do not carry the common library's ExtCmos routines.
**/

#include <Zr/Cxx.h>

#include "HardwareProbe.h"

extern "C" {
#include <Library/IoLib.h>
}

namespace {

constexpr UINTN kIndexPort = 0x72;
constexpr UINTN kDataPort = 0x73;

}  // namespace

extern "C" BOOLEAN EFIAPI ProbeUpperCmosByte(CONST CHAR8 *Phase, UINT8 Index, UINT8 Value)
{
  IoWrite8(kIndexPort, Index);
  IoWrite8(kDataPort, Value);
  IoWrite8(kIndexPort, Index);
  UINT8 Read = IoRead8(kDataPort);
  if (Read != Value) {
    ProbeFail(Phase, "cmos", "upper CMOS 0x%02x reads 0x%02x after writing 0x%02x", Index, Read, Value);
    return FALSE;
  }
  ProbePass(Phase, "cmos");
  return TRUE;
}
