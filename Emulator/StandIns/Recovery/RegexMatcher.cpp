/** @file
  The board's small regular-expression matcher.
**/

#include "RegexMatcher.h"

namespace RegexStandIn {
namespace {

// Compiles a pattern into a flat array of nodes and matches it by backtracking. Search has Compile
// build the Program, then lets a Matcher try it at each position of the text, so the leftmost
// match wins. Each node is one character test, group mark or anchor, and only character tests can
// repeat. Groups are numbered by their opening parenthesis, and the same number indexes the
// captures, with 0 for the whole match.
enum class Kind : UINT8 { Literal, Any, Class, Open, Close, Begin, End };

/// Characters below 128 by bitmap; nothing above matches a class.
struct CharSet {
  // Character c is bit c % 64 of word c / 64: 'a' (97) is bit 33 of Bits[1].
  UINT64 Bits[2];
  BOOLEAN Negated;

  VOID Add(CHAR16 Character)
  {
    if (Character < 128) {
      Bits[Character / 64] |= 1ULL << (Character % 64);
    }
  }
  VOID AddRange(CHAR16 First, CHAR16 Last)
  {
    // The counter is wider than CHAR16, so the loop also ends when Last is 0xFFFF.
    for (UINT32 Character = First; Character <= Last; Character++) {
      Add(static_cast<CHAR16>(Character));
    }
  }
  BOOLEAN Has(CHAR16 Character) const
  {
    BOOLEAN In = (Character < 128) && ((Bits[Character / 64] >> (Character % 64)) & 1);
    // A negated set does match characters from 128 up, since In is FALSE for them.
    return Negated ? !In : In;
  }
};

struct Node {
  // Character is used by Literal, Set by Class, and Group by Open and Close.
  Kind Type;
  CHAR16 Character;
  CharSet Set;
  UINT32 Min;
  UINT32 Max;  ///< MAX_UINT32: no limit
  UINT8 Group;
};

}  // namespace

struct Program {
  Node Nodes[kMaxNodes];
  UINTN Count;
  UINTN Groups;
};

namespace {

/// Adds a POSIX class name (between "[:" and ":]"); FALSE for an unknown one.
BOOLEAN AddNamedClass(CharSet *Set, CONST CHAR16 *Name, UINTN Length)
{
  auto Is = [&](const char *Word) {
    UINTN Index = 0;
    for (; Word[Index] != '\0'; Index++) {
      if ((Index >= Length) || (Name[Index] != static_cast<CHAR16>(Word[Index]))) {
        return FALSE;
      }
    }
    // The whole name must be used up: "digits" fails against "digit" because Index is 5 and Length
    // is 6.
    return static_cast<BOOLEAN>(Index == Length);
  };
  if (Is("digit")) {
    Set->AddRange(L'0', L'9');
  } else if (Is("xdigit")) {
    Set->AddRange(L'0', L'9');
    Set->AddRange(L'a', L'f');
    Set->AddRange(L'A', L'F');
  } else if (Is("alpha")) {
    Set->AddRange(L'a', L'z');
    Set->AddRange(L'A', L'Z');
  } else if (Is("alnum")) {
    Set->AddRange(L'a', L'z');
    Set->AddRange(L'A', L'Z');
    Set->AddRange(L'0', L'9');
  } else if (Is("word")) {
    Set->AddRange(L'a', L'z');
    Set->AddRange(L'A', L'Z');
    Set->AddRange(L'0', L'9');
    Set->Add(L'_');
  } else if (Is("upper")) {
    Set->AddRange(L'A', L'Z');
  } else if (Is("lower")) {
    Set->AddRange(L'a', L'z');
  } else if (Is("blank")) {
    Set->Add(L' ');
    Set->Add(L'\t');
  } else if (Is("space")) {
    Set->Add(L' ');
    // Tab to carriage return is 9 to 13, which takes in line feed, vertical tab and form feed.
    Set->AddRange(L'\t', L'\r');
  } else {
    return FALSE;
  }
  return TRUE;
}

/// The class of an escape letter (\d \w \s), or FALSE when it is a literal.
BOOLEAN EscapeClass(CHAR16 Letter, CharSet *Set)
{
  // Set is unchanged on FALSE, so callers can go on to EscapedLiteral with the same letter.
  switch (Letter) {
  case L'd': return AddNamedClass(Set, reinterpret_cast<CONST CHAR16 *>(u"digit"), 5);
  case L'w': return AddNamedClass(Set, reinterpret_cast<CONST CHAR16 *>(u"word"), 4);
  case L's': return AddNamedClass(Set, reinterpret_cast<CONST CHAR16 *>(u"space"), 5);
  default: return FALSE;
  }
}

CHAR16 EscapedLiteral(CHAR16 Letter)
{
  switch (Letter) {
  case L'n': return L'\n';
  case L'r': return L'\r';
  case L't': return L'\t';
  default: return Letter;
  }
}

/// Parses a bracket expression after "["; Pattern is left after "]".
BOOLEAN ParseBracket(CONST CHAR16 **Pattern, CharSet *Set)
{
  CONST CHAR16 *At = *Pattern;
  if (*At == L'^') {
    Set->Negated = TRUE;
    At++;
  }
  // A "]" in first place, also after "^", is an ordinary member: "[]a]" matches "]" or "a".
  BOOLEAN First = TRUE;
  while (*At != L'\0') {
    if ((*At == L']') && !First) {
      *Pattern = At + 1;
      return TRUE;
    }
    First = FALSE;
    if ((At[0] == L'[') && (At[1] == L':')) {
      CONST CHAR16 *Name = At + 2;
      CONST CHAR16 *Close = Name;
      while ((*Close != L'\0') && !((Close[0] == L':') && (Close[1] == L']'))) {
        Close++;
      }
      if ((*Close == L'\0') || !AddNamedClass(Set, Name, static_cast<UINTN>(Close - Name))) {
        return FALSE;
      }
      At = Close + 2;
      continue;
    }
    CHAR16 Low = *At++;
    if (Low == L'\\') {
      if (*At == L'\0') {
        return FALSE;
      }
      if (EscapeClass(*At, Set)) {
        At++;
        continue;
      }
      Low = EscapedLiteral(*At++);
    }
    // A "-" just before the closing "]" is not a range, so "[a-]" holds "a" and "-".
    if ((At[0] == L'-') && (At[1] != L']') && (At[1] != L'\0')) {
      CHAR16 High = At[1];
      At += 2;
      if (High == L'\\') {
        High = EscapedLiteral(*At++);
      }
      if (High < Low) {
        return FALSE;
      }
      Set->AddRange(Low, High);
    } else {
      Set->Add(Low);
    }
  }
  return FALSE;
}

BOOLEAN Compile(CONST CHAR16 *Pattern, Program *Out)
{
  *Out = {};
  // Stack of the groups still open. In "((a)b)" the first ")" pops group 2 and the second pops
  // group 1.
  UINT8 Open[kMaxGroups];
  UINTN Depth = 0;
  while (*Pattern != L'\0') {
    // Checked while pattern text remains, so a pattern may fill the array exactly.
    if (Out->Count == kMaxNodes) {
      return FALSE;
    }
    Node &Item = Out->Nodes[Out->Count];
    Item = {};
    Item.Min = 1;
    Item.Max = 1;
    CHAR16 Character = *Pattern++;
    switch (Character) {
    case L'(':
      if ((Out->Groups == kMaxGroups) || (Depth == kMaxGroups)) {
        return FALSE;
      }
      Item.Type = Kind::Open;
      Item.Group = static_cast<UINT8>(++Out->Groups);
      Open[Depth++] = Item.Group;
      break;
    case L')':
      if (Depth == 0) {
        return FALSE;
      }
      Item.Type = Kind::Close;
      Item.Group = Open[--Depth];
      break;
    case L'^': Item.Type = Kind::Begin; break;
    case L'$': Item.Type = Kind::End; break;
    case L'.': Item.Type = Kind::Any; break;
    case L'[':
      Item.Type = Kind::Class;
      if (!ParseBracket(&Pattern, &Item.Set)) {
        return FALSE;
      }
      break;
    case L'\\':
      if (*Pattern == L'\0') {
        return FALSE;
      }
      if (EscapeClass(*Pattern, &Item.Set)) {
        Item.Type = Kind::Class;
      } else {
        Item.Type = Kind::Literal;
        Item.Character = EscapedLiteral(*Pattern);
      }
      Pattern++;
      break;
    case L'*':
    case L'+':
    case L'?':
    case L'|':
    case L'{': return FALSE;  // a quantifier without an item, or syntax not offered
    default:
      Item.Type = Kind::Literal;
      Item.Character = Character;
      break;
    }
    if ((*Pattern == L'*') || (*Pattern == L'+') || (*Pattern == L'?')) {
      // Groups and anchors cannot repeat, so "(ab)*" is refused. A second quantifier, as in "a+?",
      // reaches the switch above as an item and is refused there.
      if ((Item.Type != Kind::Literal) && (Item.Type != Kind::Any) && (Item.Type != Kind::Class)) {
        return FALSE;
      }
      Item.Min = (*Pattern == L'+') ? 1 : 0;
      Item.Max = (*Pattern == L'?') ? 1 : MAX_UINT32;
      Pattern++;
    }
    Out->Count++;
  }
  // A group left open makes the pattern invalid.
  return Depth == 0;
}

BOOLEAN ItemMatches(CONST Node &Item, CHAR16 Character)
{
  switch (Item.Type) {
  case Kind::Literal: return Character == Item.Character;
  // No item matches the terminator, which is what stops the greedy loop in Run at the end of the
  // text.
  case Kind::Any: return (Character != L'\n') && (Character != L'\0');
  case Kind::Class: return (Character != L'\0') && Item.Set.Has(Character);
  default: return FALSE;
  }
}

struct Matcher {
  const Program &Code;
  CONST CHAR16 *Text;
  Capture *Captures;

  // Returns TRUE only when the nodes from Index to the end all match from At. Each node calls Run
  // for the rest, so a failure further on comes back here and another length can be tried.
  BOOLEAN Run(UINTN Index, CONST CHAR16 *At)
  {
    if (Index == Code.Count) {
      Captures[0].Length = static_cast<UINTN>(At - Captures[0].Start);
      return TRUE;
    }
    CONST Node &Item = Code.Nodes[Index];
    switch (Item.Type) {
    case Kind::Open: {
      // Saved so that a failed path leaves no trace in the captures; Close does the same for the
      // length.
      Capture Saved = Captures[Item.Group];
      Captures[Item.Group].Start = At;
      if (Run(Index + 1, At)) {
        return TRUE;
      }
      Captures[Item.Group] = Saved;
      return FALSE;
    }
    case Kind::Close: {
      UINTN Saved = Captures[Item.Group].Length;
      Captures[Item.Group].Length = static_cast<UINTN>(At - Captures[Item.Group].Start);
      if (Run(Index + 1, At)) {
        return TRUE;
      }
      Captures[Item.Group].Length = Saved;
      return FALSE;
    }
    // Compares with the start of the text, not of the attempt, so "^a" does not match in "ba".
    case Kind::Begin: return (At == Text) && Run(Index + 1, At);
    case Kind::End: return (*At == L'\0') && Run(Index + 1, At);
    default: break;
    }
    // Greedy: take as many as fit, then give back one at a time.
    UINTN Taken = 0;
    while ((Taken < Item.Max) && ItemMatches(Item, At[Taken])) {
      Taken++;
    }
    // For "a*ab" on "aab", a* first takes both letters and the literal "a" fails on "b". With one
    // given back, "a" and "b" match.
    for (;;) {
      if ((Taken >= Item.Min) && Run(Index + 1, At + Taken)) {
        return TRUE;
      }
      if (Taken == 0) {
        return FALSE;
      }
      Taken--;
    }
  }
};

}  // namespace

EFI_STATUS Search(CONST CHAR16 *Text, CONST CHAR16 *Pattern, BOOLEAN *Matched, Capture *Captures, UINTN *Groups)
{
  if ((Text == nullptr) || (Pattern == nullptr) || (Matched == nullptr) || (Captures == nullptr) ||
      (Groups == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // Static storage keeps the node array off the stack; each call compiles over the previous
  // program.
  static Program Code;
  if (!Compile(Pattern, &Code)) {
    return EFI_INVALID_PARAMETER;
  }
  *Groups = Code.Groups;
  *Matched = FALSE;
  for (CONST CHAR16 *Start = Text;; Start++) {
    // Clears the entries beyond the pattern's own groups too, so the array must hold kMaxGroups +
    // 1 captures.
    for (UINTN Index = 0; Index <= kMaxGroups; Index++) {
      Captures[Index] = {nullptr, 0};
    }
    Captures[0].Start = Start;
    Matcher Attempt = {Code, Text, Captures};
    if (Attempt.Run(0, Start)) {
      *Matched = TRUE;
      return EFI_SUCCESS;
    }
    // Tested after the attempt, so the end of the text is tried as well: "$" on "ab" matches at
    // offset 2 with length 0, and an empty text gets one attempt.
    if (*Start == L'\0') {
      return EFI_SUCCESS;
    }
  }
}

}  // namespace RegexStandIn
