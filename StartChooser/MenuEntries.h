/** @file
  What the boot menu lists and how it labels it, as pure functions.
**/

#ifndef ZR_START_CHOOSER_MENU_ENTRIES_H_
#define ZR_START_CHOOSER_MENU_ENTRIES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrBootOptionLib.h>
}

namespace Zr {

/// Longest label; longer ones are cut to kLabelCut characters ending in "...".
inline constexpr UINTN kLabelLimit = 72;
inline constexpr UINTN kLabelCut = 71;

/// Label of the "Boot from file" entry's value.
inline constexpr UINT64 kBootFromFileValue = 0x10000;

/// Writes Prefix and Description into Label (kLabelLimit + 1 characters),
/// cut to the limit.
VOID BuildMenuLabel(CONST CHAR16 *Prefix, CONST CHAR16 *Description, CHAR16 (&Label)[kLabelLimit + 1]);

/// What the listing rules need to know of an option.
struct MenuOptionFacts {
  BOOLEAN IsBbs = FALSE;
  BOOLEAN IsNetwork = FALSE;  ///< BBS device type 6, or a path ending in an IP node.
  UINT32 Attributes = 0;
  UINT32 Flags = 0;  ///< Trailer flags.
  BOOLEAN AllowedByPolicy = FALSE;
};

/// The listing rules of the one-time and network menus.
BOOLEAN ShouldListOption(const MenuOptionFacts &Option, BOOLEAN NetworkMode, BOOLEAN LegacyBiosPresent);

/// The label prefix of a listed option.
CONST CHAR16 *MenuPrefix(const MenuOptionFacts &Option);

/// Reorders Order in place: entries for which First holds come first, each
/// group keeping its order. Scratch needs Order.Size() entries.
template <typename Predicate>
VOID StableSplit(Span<UINT16> Order, Span<UINT16> Scratch, Predicate First)
{
  UINTN Used = 0;
  for (UINT16 Number : Order) {
    if (First(Number)) {
      Scratch[Used++] = Number;
    }
  }
  for (UINT16 Number : Order) {
    if (!First(Number)) {
      Scratch[Used++] = Number;
    }
  }
  for (UINTN Index = 0; Index < Order.Size(); Index++) {
    Order[Index] = Scratch[Index];
  }
}

}  // namespace Zr

#endif
