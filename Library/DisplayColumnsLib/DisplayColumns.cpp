/** @file
  Console columns of a text.
**/

extern "C" {
#include <Library/DisplayColumnsLib.h>
}

namespace {

struct CharRange {
  CHAR16 First;
  CHAR16 Last;
};

/// The East Asian Wide and Fullwidth blocks of the basic plane, in order.
constexpr CharRange kFullWidthRanges[] = {
  {0x1100, 0x115F},  // Hangul initial consonants
  {0x2E80, 0x303E},  // CJK radicals, ideographic description, CJK symbols and punctuation
  {0x3041, 0x33FF},  // kana, Bopomofo, Hangul compatibility jamo, enclosed and squared forms
  {0x3400, 0x4DBF},  // CJK ideographs, extension A
  {0x4E00, 0x9FFF},  // CJK unified ideographs
  {0xA000, 0xA4CF},  // Yi
  {0xA960, 0xA97F},  // Hangul jamo extended A
  {0xAC00, 0xD7A3},  // Hangul syllables
  {0xF900, 0xFAFF},  // CJK compatibility ideographs
  {0xFE10, 0xFE19},  // vertical forms
  {0xFE30, 0xFE6F},  // CJK compatibility forms, small form variants
  {0xFF01, 0xFF60},  // full-width ASCII and brackets
  {0xFFE0, 0xFFE6},  // full-width signs
};

/// Walks a text character by character, keeping the wide-run state.
class ColumnWalk {
public:
  ColumnWalk(CONST CHAR16 *Text, UINTN Length) : mText(Text), mLength((Text == nullptr) ? 0 : Length) {}

  BOOLEAN Done() const { return (mAt >= mLength) || (mText[mAt] == 0); }
  UINTN NextColumns() const { return CharDisplayColumns(mText[mAt], mWide); }
  VOID Step()
  {
    CHAR16 Char = mText[mAt++];
    if ((Char == WIDE_CHAR) || (Char == NARROW_CHAR)) {
      mWide = (Char == WIDE_CHAR);
    }
  }
  UINTN At() const { return mAt; }
  BOOLEAN Wide() const { return mWide; }

private:
  CONST CHAR16 *mText;
  UINTN mLength;
  UINTN mAt = 0;
  BOOLEAN mWide = FALSE;
};

}  // namespace

extern "C" BOOLEAN EFIAPI IsFullWidthChar(CHAR16 Char)
{
  for (const CharRange &Range : kFullWidthRanges) {
    if (Char < Range.First) {
      return FALSE;
    }
    if (Char <= Range.Last) {
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" UINTN EFIAPI CharDisplayColumns(CHAR16 Char, BOOLEAN InWideRun)
{
  if ((Char == WIDE_CHAR) || (Char == NARROW_CHAR)) {
    return 0;
  }
  return (InWideRun || IsFullWidthChar(Char)) ? 2 : 1;
}

extern "C" UINTN EFIAPI DisplayColumns(CONST CHAR16 *Text, UINTN Length)
{
  UINTN Columns = 0;
  for (ColumnWalk Walk(Text, Length); !Walk.Done(); Walk.Step()) {
    Columns += Walk.NextColumns();
  }
  return Columns;
}

extern "C" UINTN EFIAPI DisplayPrefixLength(CONST CHAR16 *Text, UINTN Length, UINTN Columns)
{
  UINTN Used = 0;
  ColumnWalk Walk(Text, Length);
  for (; !Walk.Done(); Walk.Step()) {
    UINTN Next = Walk.NextColumns();
    if (Used + Next > Columns) {
      break;
    }
    Used += Next;
  }
  return Walk.At();
}

extern "C" BOOLEAN EFIAPI EndsInWideRun(CONST CHAR16 *Text, UINTN Length)
{
  ColumnWalk Walk(Text, Length);
  while (!Walk.Done()) {
    Walk.Step();
  }
  return Walk.Wide();
}
