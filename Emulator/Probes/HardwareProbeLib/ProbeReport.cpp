/** @file
  The probes' debug-log lines and the probe list of fw_cfg.
**/

#include <Zr/Cxx.h>

#include "HardwareProbe.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/PrintLib.h>
}

namespace {

BOOLEAN IsSeparator(CHAR8 Char)
{
  return (Char == ' ') || (Char == ',') || (Char == '\n') || (Char == '\r') || (Char == '\t') || (Char == '\0');
}

}  // namespace

extern "C" BOOLEAN EFIAPI ProbeListNames(CONST CHAR8 *List, UINTN Size, CONST CHAR8 *Word)
{
  if ((List == nullptr) || (Word == nullptr)) {
    return FALSE;
  }
  UINTN Start = 0;
  while (Start < Size) {
    UINTN End = Start;
    while ((End < Size) && !IsSeparator(List[End])) {
      End++;
    }
    UINTN Matched = 0;
    while ((Start + Matched < End) && (Word[Matched] != '\0') && (List[Start + Matched] == Word[Matched])) {
      Matched++;
    }
    if ((Start + Matched == End) && (Word[Matched] == '\0') && (End > Start)) {
      return TRUE;
    }
    Start = End + 1;
  }
  return FALSE;
}

extern "C" VOID EFIAPI ProbePass(CONST CHAR8 *Phase, CONST CHAR8 *Check)
{
  DEBUG((DEBUG_INFO, "ZR-PROBE %a.%a PASS\n", Phase, Check));
}

extern "C" VOID EFIAPI ProbeFail(CONST CHAR8 *Phase, CONST CHAR8 *Check, CONST CHAR8 *Format, ...)
{
  CHAR8 Detail[160];
  VA_LIST Marker;
  VA_START(Marker, Format);
  AsciiVSPrint(Detail, sizeof(Detail), Format, Marker);
  VA_END(Marker);
  DEBUG((DEBUG_INFO, "ZR-PROBE %a.%a FAIL %a\n", Phase, Check, Detail));
}
