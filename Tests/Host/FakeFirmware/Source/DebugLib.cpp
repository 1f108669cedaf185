/** @file
  The host DebugLib: DEBUG output goes to the test's debug log (and to
  stderr with ZR_HOST_DEBUG=1); a failed ASSERT fails the test and carries
  on, as a DebugLib without dead-loop does.
**/

#include "Services.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PrintLib.h>
}

using Zr::Host::Firmware;
using Zr::Host::Fw;

namespace {

VOID Log(const CHAR8 *Text)
{
  if (Firmware::Exists()) {
    Fw().DebugLog() += Text;
  }
  static const BOOLEAN Echo = (getenv("ZR_HOST_DEBUG") != nullptr);
  if (Echo) {
    fputs(Text, stderr);
  }
}

}  // namespace

extern "C" {

VOID EFIAPI DebugVPrint(UINTN ErrorLevel, CONST CHAR8 *Format, VA_LIST Marker)
{
  (VOID) ErrorLevel;
  CHAR8 Buffer[512];
  AsciiVSPrint(Buffer, sizeof(Buffer), Format, Marker);
  Log(Buffer);
}

VOID EFIAPI DebugPrint(UINTN ErrorLevel, CONST CHAR8 *Format, ...)
{
  VA_LIST Marker;
  VA_START(Marker, Format);
  DebugVPrint(ErrorLevel, Format, Marker);
  VA_END(Marker);
}

VOID EFIAPI DebugBPrint(UINTN ErrorLevel, CONST CHAR8 *Format, BASE_LIST Marker)
{
  (VOID) ErrorLevel;
  CHAR8 Buffer[512];
  AsciiBSPrint(Buffer, sizeof(Buffer), Format, Marker);
  Log(Buffer);
}

VOID EFIAPI DebugAssert(CONST CHAR8 *FileName, UINTN LineNumber, CONST CHAR8 *Description)
{
  ADD_FAILURE_AT(FileName, static_cast<int>(LineNumber)) << "ASSERT failed: " << Description;
}

VOID *EFIAPI DebugClearMemory(VOID *Buffer, UINTN Length)
{
  return SetMem(Buffer, Length, 0xAF);
}

BOOLEAN EFIAPI DebugAssertEnabled(VOID)
{
  return TRUE;
}
BOOLEAN EFIAPI DebugPrintEnabled(VOID)
{
  return TRUE;
}
BOOLEAN EFIAPI DebugCodeEnabled(VOID)
{
  return TRUE;
}
BOOLEAN EFIAPI DebugClearMemoryEnabled(VOID)
{
  return FALSE;
}
BOOLEAN EFIAPI DebugPrintLevelEnabled(CONST UINTN ErrorLevel)
{
  (VOID) ErrorLevel;
  return TRUE;
}
}
