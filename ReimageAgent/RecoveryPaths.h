/** @file
  Path rules of the recovery files: joining, separator conversion, the
  normal form of a manifest path and the protected-path test.

  Everything here works on caller buffers; nothing allocates.
**/

#ifndef REIMAGE_AGENT_RECOVERY_PATHS_H_
#define REIMAGE_AGENT_RECOVERY_PATHS_H_

#include <Zr/Cxx.h>

namespace Recovery {

/// Longest path component that directory creation accepts.
constexpr UINTN kMaxPathComponent = 99;

/// Longest manifest path, in characters without the terminator.
constexpr UINTN kMaxManifestPath = 260;

/// The folder of device-firmware images kept on disks; never written or deleted.
inline constexpr const char16_t *kProtectedPaths[] = {u"efi/zr/devfw"};

/// A, then "/" unless A ends with a separator or B begins with one, then B,
/// into Out (Capacity characters including the terminator). Either may be
/// NULL: then the other alone. Normalize turns every "\" into "/".
EFI_STATUS JoinPathInto(CONST CHAR16 *A, CONST CHAR16 *B, BOOLEAN Normalize, CHAR16 *Out, UINTN Capacity);

/// Characters JoinPathInto needs, terminator included.
UINTN JoinedPathCapacity(CONST CHAR16 *A, CONST CHAR16 *B);

/// Mode 0 turns "\" into "/", mode 1 turns "/" into "\".
VOID ConvertSeparators(CHAR16 *Text, UINTN Mode);

/// The one spelling of a manifest path under which it is checked and written:
/// "/" separators, no leading, doubled or trailing separator, no "."
/// component, no trailing dots (the file system drops them). A ".."
/// component, or one of dots only, gives EFI_SECURITY_VIOLATION; an empty
/// path or a component longer than kMaxPathComponent EFI_INVALID_PARAMETER.
EFI_STATUS NormalizeManifestPath(Zr::Span<CONST CHAR16> Path, CHAR16 *Out, UINTN Capacity);

/// TRUE when Path, compared case-blind with "\" read as "/", is an entry of
/// List, lies inside one, or is an ancestor directory of one.
BOOLEAN IsProtectedPath(CONST CHAR16 *Path, CONST char16_t *CONST *List, UINTN Count);

}  // namespace Recovery

#endif
