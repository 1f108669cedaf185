/** @file
  Two-column glyphs on the graphics console: the console moves its cursor
  two columns for a character only inside a wide run (between WIDE_CHAR and
  NARROW_CHAR in the text it is given), and the form browser strips those
  marks before it prints. This puts them back around the wide glyphs of the
  board's font, on the graphics console alone.
**/

#ifndef ZR_FONTS_WIDE_CONSOLE_H_
#define ZR_FONTS_WIDE_CONSOLE_H_

#include <Zr/Cxx.h>

namespace Zr::Fonts {

/// Which characters the font draws two columns wide: one bit each.
struct WideSet {
  UINT8 Bits[0x10000 / 8];

  BOOLEAN Has(CHAR16 Char) const { return (Bits[Char >> 3] >> (Char & 7)) & 1; }
  VOID Add(CHAR16 Char) { Bits[Char >> 3] |= static_cast<UINT8>(1u << (Char & 7)); }
};

/// Out needs room for this many characters to take Text of Length characters
/// with its marks: one before each character at most, a closing one and the
/// terminator.
constexpr UINTN MarkedCapacity(UINTN Length)
{
  return Length * 2 + 2;
}

/// Copies Text to Out (MarkedCapacity(Text.Size()) characters, terminated),
/// each run of wide characters that the console would draw narrow between
/// WIDE_CHAR and NARROW_CHAR; marks already in the text are kept. Wide tells
/// whether the console is in a wide run already. FALSE when Out is too small.
BOOLEAN MarkWideRuns(Span<CONST CHAR16> Text, const WideSet &Set, BOOLEAN Wide, Span<CHAR16> Out);

/// Installs the marking on every graphics console, now and to come.
EFI_STATUS MarkWideRunsOnGraphicsConsoles(const WideSet *Set);

}  // namespace Zr::Fonts

#endif
