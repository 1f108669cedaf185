/** @file
  Path rules of the recovery files.
**/

#include "RecoveryPaths.h"

namespace Recovery {
namespace {

constexpr BOOLEAN IsSeparator(CHAR16 Character)
{
  return (Character == L'/') || (Character == L'\\');
}

/// The character as the protected-path test sees it.
constexpr CHAR16 FoldPathCharacter(CHAR16 Character)
{
  if (Character == L'\\') {
    return L'/';
  }
  if ((Character >= L'A') && (Character <= L'Z')) {
    return static_cast<CHAR16>(Character - L'A' + L'a');
  }
  return Character;
}

UINTN TextLength(CONST CHAR16 *Text)
{
  UINTN Length = 0;
  while ((Text != nullptr) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}

UINTN TextLength(const char16_t *Text)
{
  return TextLength(reinterpret_cast<CONST CHAR16 *>(Text));
}

BOOLEAN NeedsJoiningSeparator(CONST CHAR16 *A, UINTN LengthA, CONST CHAR16 *B)
{
  return (LengthA != 0) && !IsSeparator(A[LengthA - 1]) && !IsSeparator(B[0]);
}

/// The matching rule of one protected entry. Path is read folded; the
/// entries are written folded already.
BOOLEAN PathMatchesProtected(Zr::Span<CONST CHAR16> Path, Zr::Span<CONST CHAR16> Entry)
{
  UINTN Shorter = (Path.Size() < Entry.Size()) ? Path.Size() : Entry.Size();
  for (UINTN Index = 0; Index < Shorter; Index++) {
    if (FoldPathCharacter(Path[Index]) != Entry[Index]) {
      return FALSE;
    }
  }
  if ((Shorter != 0) && (FoldPathCharacter(Path[Shorter - 1]) == L'/')) {
    return TRUE;
  }
  if (Path.Size() < Entry.Size()) {
    return Entry[Shorter] == L'/';  // an ancestor directory of the entry
  }
  if (Entry.Size() < Path.Size()) {
    return FoldPathCharacter(Path[Shorter]) == L'/';  // inside the entry
  }
  return TRUE;
}

}  // namespace

UINTN JoinedPathCapacity(CONST CHAR16 *A, CONST CHAR16 *B)
{
  return TextLength(A) + TextLength(B) + 2;
}

EFI_STATUS JoinPathInto(CONST CHAR16 *A, CONST CHAR16 *B, BOOLEAN Normalize, CHAR16 *Out, UINTN Capacity)
{
  if (((A == nullptr) && (B == nullptr)) || (Out == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN LengthA = TextLength(A);
  UINTN LengthB = TextLength(B);
  BOOLEAN Separator = (A != nullptr) && (B != nullptr) && NeedsJoiningSeparator(A, LengthA, B);
  UINTN Needed = LengthA + (Separator ? 1 : 0) + LengthB + 1;
  if (Capacity < Needed) {
    return EFI_BUFFER_TOO_SMALL;
  }
  UINTN Length = 0;
  for (UINTN Index = 0; Index < LengthA; Index++) {
    Out[Length++] = A[Index];  // NOLINT(clang-analyzer-core.NullDereference): LengthA is 0 when A is null
  }
  if (Separator) {
    Out[Length++] = L'/';
  }
  for (UINTN Index = 0; Index < LengthB; Index++) {
    Out[Length++] = B[Index];  // NOLINT(clang-analyzer-core.NullDereference): LengthB is 0 when B is null
  }
  Out[Length] = 0;
  if (Normalize) {
    ConvertSeparators(Out, 0);
  }
  return EFI_SUCCESS;
}

VOID ConvertSeparators(CHAR16 *Text, UINTN Mode)
{
  CHAR16 From = (Mode == 0) ? L'\\' : L'/';
  CHAR16 To = (Mode == 0) ? L'/' : L'\\';
  for (UINTN Index = 0; (Text != nullptr) && (Text[Index] != 0); Index++) {
    if (Text[Index] == From) {
      Text[Index] = To;
    }
  }
}

EFI_STATUS NormalizeManifestPath(Zr::Span<CONST CHAR16> Path, CHAR16 *Out, UINTN Capacity)
{
  if ((Out == nullptr) || (Capacity == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Length = 0;
  UINTN Index = 0;
  while (Index < Path.Size()) {
    if (IsSeparator(Path[Index])) {
      Index++;
      continue;
    }
    UINTN Start = Index;
    while ((Index < Path.Size()) && !IsSeparator(Path[Index]) && (Path[Index] != 0)) {
      Index++;
    }
    if ((Index < Path.Size()) && (Path[Index] == 0)) {
      return EFI_INVALID_PARAMETER;
    }
    UINTN End = Index;
    if ((End - Start == 1) && (Path[Start] == L'.')) {
      continue;
    }
    // The file system ignores trailing dots, so "devfw." names "devfw".
    while ((End > Start) && (Path[End - 1] == L'.')) {
      End--;
    }
    if (End == Start) {
      return EFI_SECURITY_VIOLATION;  // ".." or dots only
    }
    if (End - Start > kMaxPathComponent) {
      return EFI_INVALID_PARAMETER;
    }
    UINTN Needed = Length + ((Length != 0) ? 1 : 0) + (End - Start) + 1;
    if (Needed > Capacity) {
      return EFI_BUFFER_TOO_SMALL;
    }
    if (Length != 0) {
      Out[Length++] = L'/';
    }
    for (UINTN Copy = Start; Copy < End; Copy++) {
      Out[Length++] = Path[Copy];
    }
  }
  if (Length == 0) {
    return EFI_INVALID_PARAMETER;
  }
  Out[Length] = 0;
  return EFI_SUCCESS;
}

BOOLEAN IsProtectedPath(CONST CHAR16 *Path, CONST char16_t *CONST *List, UINTN Count)
{
  if ((Path == nullptr) || (List == nullptr)) {
    return FALSE;
  }
  Zr::Span<CONST CHAR16> Folded(Path, TextLength(Path));
  for (UINTN Entry = 0; Entry < Count; Entry++) {
    Zr::Span<CONST CHAR16> Protected(reinterpret_cast<CONST CHAR16 *>(List[Entry]), TextLength(List[Entry]));
    if (PathMatchesProtected(Folded, Protected)) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace Recovery
