/** @file
  How many console columns a text takes: a full-width character (CJK
  ideographs, kana, Hangul, full-width forms) takes two, any other one, and
  inside a wide run (after WIDE_CHAR, up to NARROW_CHAR) every character
  takes two. The marks themselves take none.

  A run starts narrow at the start of the text: the console is given each
  row with its own attribute, which ends a run left open before it.

  Everything here reads caller strings; Length counts characters and stops
  early at a terminator, so MAX_UINTN measures a whole string.
**/

#ifndef ZR_DISPLAY_COLUMNS_LIB_H_
#define ZR_DISPLAY_COLUMNS_LIB_H_

#include <Uefi.h>
#include <Guid/MdeModuleHii.h>

#ifdef __cplusplus
extern "C" {
#endif

/// TRUE for a character of the East Asian Wide and Fullwidth ranges.
BOOLEAN EFIAPI IsFullWidthChar(CHAR16 Char);

/// Columns of Char: 0 for WIDE_CHAR and NARROW_CHAR, 2 for a full-width
/// character or any character inside a wide run, else 1.
UINTN EFIAPI CharDisplayColumns(CHAR16 Char, BOOLEAN InWideRun);

/// Columns of the first Length characters of Text; 0 for NULL.
UINTN EFIAPI DisplayColumns(CONST CHAR16 *Text, UINTN Length);

/// How many of the first Length characters of Text fit in Columns columns
/// (a two-column character that would cross the edge does not fit). Marks
/// right after the last character that fits are taken along.
UINTN EFIAPI DisplayPrefixLength(CONST CHAR16 *Text, UINTN Length, UINTN Columns);

/// TRUE when the first Length characters of Text leave a wide run open.
BOOLEAN EFIAPI EndsInWideRun(CONST CHAR16 *Text, UINTN Length);

#ifdef __cplusplus
}
#endif

#endif
