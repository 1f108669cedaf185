/** @file
  Looking a CT number up in the sorted recall list.
**/

#include "BatteryRecall.h"

namespace Battery {

INTN CompareCtNumber(CONST CHAR8 *CtNumber, CONST CHAR8 *Entry)
{
  for (UINTN Index = 0; Index < kCtCharacters; Index++) {
    INT8 Ours = static_cast<INT8>(CtNumber[Index]);
    INT8 Theirs = static_cast<INT8>(Entry[Index]);
    if (Ours != Theirs) {
      return (Ours < Theirs) ? -1 : 1;
    }
    if (Theirs == 0) {
      break;
    }
  }
  return 0;
}

BOOLEAN FindCtNumber(CONST CHAR8 *CtNumber, CHAR8 *CONST *List, UINTN Count)
{
  if ((List == nullptr) || (Count == 0)) {
    return FALSE;
  }
  UINTN Low = 0;
  UINTN High = Count - 1;
  for (;;) {
    if (High < Low) {
      return FALSE;
    }
    UINTN Mid = Low + (High - Low) / 2;
    if (List[Mid] == nullptr) {
      return FALSE;
    }
    INTN Order = CompareCtNumber(CtNumber, List[Mid]);
    if (Order == 0) {
      return TRUE;
    }
    if (Order < 0) {
      if (Mid == 0) {
        return FALSE;  // nothing sorts below the first entry
      }
      High = Mid - 1;
    } else {
      Low = Mid + 1;
    }
  }
}

}  // namespace Battery
