/** @file
  The digits of the code that the confirmation asks the user to type back.
**/

#ifndef ZR_STANDINS_DIALOGS_RANDOM_CODE_H_
#define ZR_STANDINS_DIALOGS_RANDOM_CODE_H_

#include <Zr/Cxx.h>

namespace Zr::Dialogs {

constexpr UINTN kMaxCodeDigits = 9;

/// Fills Code with Code.Size() - 1 decimal digits drawn from Seed and a NUL.
VOID MakeCode(UINT64 Seed, Span<CHAR16> Code);

/// TRUE when Typed (Length characters) is exactly Code.
BOOLEAN CodeMatches(CONST CHAR16 *Code, CONST CHAR16 *Typed, UINTN Length);

}  // namespace Zr::Dialogs

#endif
