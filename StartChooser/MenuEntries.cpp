/** @file
  What the boot menu lists and how it labels it.
**/

#include "MenuEntries.h"

extern "C" {
#include <Protocol/DevicePath.h>
}

namespace Zr {

namespace {

UINTN TextLength(CONST CHAR16 *Text)
{
  UINTN Length = 0;
  while ((Text != nullptr) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}
}  // namespace

VOID BuildMenuLabel(CONST CHAR16 *Prefix, CONST CHAR16 *Description, CHAR16 (&Label)[kLabelLimit + 1])
{
  UINTN PrefixLength = TextLength(Prefix);
  UINTN DescriptionLength = TextLength(Description);
  UINTN Length = 0;
  BOOLEAN Cut = (PrefixLength + DescriptionLength) > kLabelLimit;
  UINTN Room = Cut ? kLabelCut - 3 : kLabelLimit;
  for (UINTN Index = 0; (Index < PrefixLength) && (Length < Room); Index++) {
    Label[Length++] = Prefix[Index];
  }
  for (UINTN Index = 0; (Index < DescriptionLength) && (Length < Room); Index++) {
    Label[Length++] = Description[Index];
  }
  if (Cut) {
    for (UINTN Dot = 0; Dot < 3; Dot++) {
      Label[Length++] = u'.';
    }
  }
  Label[Length] = 0;
}

BOOLEAN ShouldListOption(const MenuOptionFacts &Option, BOOLEAN NetworkMode, BOOLEAN LegacyBiosPresent)
{
  if (NetworkMode && !Option.IsNetwork) {
    return FALSE;
  }
  if ((Option.Flags & ZR_BOOT_FLAG_HIDDEN) != 0) {
    return FALSE;
  }
  // An inactive option is still offered when its trailer marks it as a
  // member that is not its own group.
  BOOLEAN Active =
    ((Option.Attributes & LOAD_OPTION_ACTIVE) != 0) ||
    (((Option.Flags & ZR_BOOT_FLAG_GROUP_MEMBER) != 0) && ((Option.Flags & ZR_BOOT_FLAG_NOT_GROUPABLE) == 0));
  if (!Active || ((Option.Attributes & LOAD_OPTION_HIDDEN) != 0) || !Option.AllowedByPolicy) {
    return FALSE;
  }
  return !Option.IsBbs || LegacyBiosPresent;
}

CONST CHAR16 *MenuPrefix(const MenuOptionFacts &Option)
{
  if (Option.IsBbs) {
    return Option.IsNetwork ? u"Legacy N/W - "_c16 : u"Legacy - "_c16;
  }
  return Option.IsNetwork ? u"UEFI N/W - "_c16 : u"UEFI - "_c16;
}

}  // namespace Zr
