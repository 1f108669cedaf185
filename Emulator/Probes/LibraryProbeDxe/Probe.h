/** @file
  The library probe's checks and how their results are logged.

  Each check writes one debug line "ZR-PROBE dxe.<name> PASS|FAIL <detail>",
  which the board test reads.
**/

#ifndef ZR_PROBE_LIBRARY_DXE_H_
#define ZR_PROBE_LIBRARY_DXE_H_

#include <Zr/Cxx.h>

namespace Zr::Probe {

constexpr UINTN kDetailSize = 160;

/// The outcome of one check.
struct CheckResult {
  BOOLEAN Pass;
  CHAR8 Detail[kDetailSize];

  /// Sets the outcome and a PrintLib-style detail (EFIAPI: EDK II varargs).
  VOID EFIAPI Set(BOOLEAN Passed, CONST CHAR8 *Format, ...);
};

/// What the checks share.
struct ProbeContext {
  EFI_HANDLE ImageHandle;
};

using CheckFunction = VOID (*)(ProbeContext &Context, CheckResult &Result);

struct Check {
  CONST CHAR8 *Name;
  CheckFunction Run;
};

VOID CheckHiiPackage(ProbeContext &Context, CheckResult &Result);
VOID CheckMessageBox(ProbeContext &Context, CheckResult &Result);
VOID CheckProgress(ProbeContext &Context, CheckResult &Result);
VOID CheckConfirmCode(ProbeContext &Context, CheckResult &Result);
VOID CheckSmmCall(ProbeContext &Context, CheckResult &Result);
VOID CheckSmmCallSize(ProbeContext &Context, CheckResult &Result);
VOID CheckCommBuffersScrubbed(ProbeContext &Context, CheckResult &Result);
VOID CheckFiles(ProbeContext &Context, CheckResult &Result);
VOID CheckButtonMask(ProbeContext &Context, CheckResult &Result);

/// TRUE when Bytes hold Word, ignoring trailing blanks, line ends and NULs.
BOOLEAN TextIs(ByteView Bytes, CONST CHAR8 *Word);

}  // namespace Zr::Probe

#endif
