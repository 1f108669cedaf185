/** @file
  Dialog texts as lines.
**/

#include "PostError.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace PostError {

UINTN AppendTextLines(CONST CHAR16 *Text, CHAR16 **Lines, UINTN Count, UINTN Capacity)
{
  if ((Text == nullptr) || (*Text == 0)) {
    return 0;
  }
  UINTN Added = 0;
  CONST CHAR16 *Start = Text;
  for (CONST CHAR16 *At = Text; Count + Added < Capacity; At++) {
    if ((*At != L'\n') && (*At != 0)) {
      continue;
    }
    // What stands before an LF (or the end) is a line, so a final LF gives a final empty line.
    UINTN Length = static_cast<UINTN>(At - Start);
    CHAR16 *Line = static_cast<CHAR16 *>(AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
    if (Line == nullptr) {
      break;
    }
    CopyMem(Line, Start, Length * sizeof(CHAR16));
    Lines[Count + Added++] = Line;
    if (*At == 0) {
      break;
    }
    Start = At + 1;
  }
  return Added;
}

}  // namespace PostError
