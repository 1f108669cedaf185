/** @file
  A small backtracking regular-expression matcher for the board's
  EFI_REGULAR_EXPRESSION_PROTOCOL: literals, ".", bracket expressions with
  ranges, escapes and the POSIX classes, the escapes \d \w \s, groups that
  capture, the quantifiers "*", "+" and "?" on single items, and "^" and "$".
  Alternation and quantified groups are not offered.
**/

#ifndef ZR_STAND_IN_REGEX_MATCHER_H_
#define ZR_STAND_IN_REGEX_MATCHER_H_

extern "C" {
#include <Uefi.h>
}

namespace RegexStandIn {

constexpr UINTN kMaxNodes = 64;
constexpr UINTN kMaxGroups = 9;

struct Capture {
  CONST CHAR16 *Start;
  UINTN Length;
};

/// A compiled pattern.
struct Program;

/// EFI_INVALID_PARAMETER for a pattern outside the offered syntax. On a
/// match Captures[0] is the whole match and Captures[1..Groups] the groups.
EFI_STATUS Search(CONST CHAR16 *Text, CONST CHAR16 *Pattern, BOOLEAN *Matched, Capture *Captures, UINTN *Groups);

}  // namespace RegexStandIn

#endif
