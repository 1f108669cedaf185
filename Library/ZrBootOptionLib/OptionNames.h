/** @file
  "Boot####" and "Driver####" names with four upper-case hexadecimal digits.
**/

#ifndef ZR_BOOT_OPTION_OPTION_NAMES_H_
#define ZR_BOOT_OPTION_OPTION_NAMES_H_

#include <Zr/Cxx.h>

namespace Zr {

inline constexpr char16_t kBootPrefix[] = u"Boot";
inline constexpr char16_t kDriverPrefix[] = u"Driver";

class OptionName {
public:
  OptionName(const char16_t *Prefix, UINT16 Number)
  {
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    UINTN Length = 0;
    while ((Prefix[Length] != 0) && (Length < kMaxPrefix)) {
      mText[Length] = static_cast<CHAR16>(Prefix[Length]);
      Length++;
    }
    for (UINTN Shift = 16; Shift != 0; Shift -= 4) {
      mText[Length++] = static_cast<CHAR16>(kHex[(Number >> (Shift - 4)) & 0xF]);
    }
    mText[Length] = 0;
  }

  CONST CHAR16 *Text() const { return mText; }

private:
  static constexpr UINTN kMaxPrefix = 6;
  CHAR16 mText[kMaxPrefix + 4 + 1] = {};
};

}  // namespace Zr

#endif
