/** @file
  A string package list built from a constant table, so that every carrier
  of the library has its own copy with fixed string ids.
**/

#ifndef ZR_BOOT_OPTION_STRING_PACKAGE_H_
#define ZR_BOOT_OPTION_STRING_PACKAGE_H_

#include <Zr/Cxx.h>

namespace Zr {

/// One language: Texts[i] is string id i + 1; NULL leaves that id unused.
struct PackageLanguage {
  const char *Code;
  Span<const char16_t *const> Texts;
};

/// Writes the package list (header, one string package per language, end
/// package) into Out when it fits; returns the bytes it needs.
UINTN BuildStringPackageList(const EFI_GUID &ListGuid, Span<const PackageLanguage> Languages, MutableByteView Out);

}  // namespace Zr

#endif
