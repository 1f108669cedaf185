/** @file
  One record of the 'HWSS' buffer: {UINT8 Length; CHAR8 Text[Length]; UINT8 0x06},
  the text ASCII with its NUL, at most 255 bytes.
**/

#include "PostError.h"

extern "C" {
#include <Library/BaseLib.h>
}

namespace PostError {
namespace {

constexpr UINTN kMaxRecordLength = 255;  // the Length byte, NUL included

}  // namespace

BOOLEAN AppendTextRecord(ZR_BUFFER_WRITER &Writer, UINT16 &Count, CONST CHAR16 *Text)
{
  if (Writer.Overflow != 0) {
    return FALSE;
  }
  CHAR8 Ascii[kMaxRecordLength] = {};
  UINTN Characters = (Text != nullptr) ? StrLen(Text) : 0;
  if (Characters > kMaxRecordLength - 1) {
    Characters = kMaxRecordLength - 1;  // the 255th byte stays the NUL
  }
  for (UINTN Index = 0; Index < Characters; Index++) {
    Ascii[Index] = static_cast<CHAR8>(Text[Index] & 0x7F);
  }
  UINT8 Length = static_cast<UINT8>(Characters + 1);
  if ((AppendToBuffer(&Writer, &Length, 1) == 0) && (AppendToBuffer(&Writer, Ascii, Length) == 0) &&
      (AppendToBuffer(&Writer, &kHwssRecordEnd, 1) == 0)) {
    Count++;
  }
  return Writer.Overflow == 0;
}

}  // namespace PostError
