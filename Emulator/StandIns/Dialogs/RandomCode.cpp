/** @file
  The digits of the code that the confirmation asks the user to type back.
**/

#include "RandomCode.h"

namespace Zr::Dialogs {

VOID MakeCode(UINT64 Seed, Span<CHAR16> Code)
{
  if (Code.Empty()) {
    return;
  }
  // SplitMix64: every bit of the seed (a time stamp) moves every digit.
  UINT64 State = Seed;
  for (UINTN Index = 0; Index + 1 < Code.Size(); Index++) {
    State += 0x9E3779B97F4A7C15ull;
    UINT64 Mixed = State;
    Mixed = (Mixed ^ (Mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    Mixed = (Mixed ^ (Mixed >> 27)) * 0x94D049BB133111EBull;
    Mixed ^= Mixed >> 31;
    Code[Index] = static_cast<CHAR16>(L'0' + Mixed % 10);
  }
  Code[Code.Size() - 1] = 0;
}

BOOLEAN CodeMatches(CONST CHAR16 *Code, CONST CHAR16 *Typed, UINTN Length)
{
  if ((Code == nullptr) || (Typed == nullptr)) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Code[Index] != Typed[Index]) {
      return FALSE;  // also when Code ends early
    }
  }
  return Code[Length] == 0;
}

}  // namespace Zr::Dialogs
