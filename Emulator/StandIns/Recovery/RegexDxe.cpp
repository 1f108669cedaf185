/** @file
  EFI_REGULAR_EXPRESSION_PROTOCOL on the emulated board, over the small
  matcher (the firmware tree carries no regular-expression engine). It
  offers the Perl and the POSIX extended syntax for what the matcher reads.
**/

#include "RegexMatcher.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/RegularExpressionProtocol.h>
}

namespace {

// Translates between the UEFI protocol and RegexStandIn::Search: GetInfo lists the syntax GUIDs in
// this table, and MatchString accepts only those, runs the search and copies its captures into a
// pool array for the caller. Both syntaxes go to the same matcher, so the choice does not change
// how a pattern is read.
EFI_GUID *SyntaxGuids[] = {&gEfiRegexSyntaxTypePerlGuid, &gEfiRegexSyntaxTypePosixExtendedGuid};

EFI_STATUS EFIAPI GetInfo(EFI_REGULAR_EXPRESSION_PROTOCOL *, UINTN *Size, EFI_REGEX_SYNTAX_TYPE *Types)
{
  if (Size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Two GUIDs of 16 bytes each make 32 bytes.
  UINTN Needed = sizeof(SyntaxGuids) / sizeof(SyntaxGuids[0]) * sizeof(EFI_REGEX_SYNTAX_TYPE);
  if ((*Size < Needed) || (Types == nullptr)) {
    *Size = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  for (UINTN Index = 0; Index < sizeof(SyntaxGuids) / sizeof(SyntaxGuids[0]); Index++) {
    CopyGuid(&Types[Index], SyntaxGuids[Index]);
  }
  *Size = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MatchString(EFI_REGULAR_EXPRESSION_PROTOCOL *, CHAR16 *String, CHAR16 *Pattern,
                              EFI_REGEX_SYNTAX_TYPE *SyntaxType, BOOLEAN *Result, EFI_REGEX_CAPTURE **Captures,
                              UINTN *CapturesCount)
{
  if ((String == nullptr) || (Pattern == nullptr) || (Result == nullptr) || (CapturesCount == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // A null SyntaxType counts as known, and the short-circuit in the loop then keeps CompareGuid
  // from seeing the null pointer.
  BOOLEAN Known = (SyntaxType == nullptr);
  for (EFI_GUID *Guid : SyntaxGuids) {
    Known = Known || CompareGuid(SyntaxType, Guid);
  }
  if (!Known) {
    return EFI_UNSUPPORTED;
  }
  // One entry more than the group limit, because entry 0 holds the whole match.
  RegexStandIn::Capture Found[RegexStandIn::kMaxGroups + 1];
  UINTN Groups = 0;
  EFI_STATUS Status = RegexStandIn::Search(String, Pattern, Result, Found, &Groups);
  *CapturesCount = 0;
  // Status is tested first because Search leaves *Result unset when it refuses the pattern. No
  // match is still a success, with a count of 0.
  if (EFI_ERROR(Status) || !*Result || (Captures == nullptr)) {
    return Status;
  }
  auto *Out = static_cast<EFI_REGEX_CAPTURE *>(AllocateZeroPool((Groups + 1) * sizeof(EFI_REGEX_CAPTURE)));
  if (Out == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index <= Groups; Index++) {
    // The captures point into the caller's String, so they are valid only as long as it is.
    Out[Index].CapturePtr = Found[Index].Start;
    Out[Index].Length = Found[Index].Length;
  }
  *Captures = Out;
  *CapturesCount = Groups + 1;
  return EFI_SUCCESS;
}

constinit EFI_REGULAR_EXPRESSION_PROTOCOL gRegex = {MatchString, GetInfo};

}  // namespace

extern "C" EFI_STATUS EFIAPI RegexStandInEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gEfiRegularExpressionProtocolGuid, EFI_NATIVE_INTERFACE, &gRegex);
}
