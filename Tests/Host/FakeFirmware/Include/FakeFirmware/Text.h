/** @file
  CHAR16 and GUID helpers for host tests: firmware strings as std::u16string,
  readable UTF-8 for failure messages.
**/

#ifndef ZR_FAKE_FIRMWARE_TEXT_H_
#define ZR_FAKE_FIRMWARE_TEXT_H_

#include <string>
#include <string_view>

extern "C" {
#include <Uefi.h>
}

namespace Zr::Host {

/// The string up to its terminator; empty for NULL.
std::u16string Text(const CHAR16 *String);

/// At most MaxChars characters, stopping at a terminator.
std::u16string Text(const CHAR16 *String, UINTN MaxChars);

/// A terminated copy that firmware interfaces can take.
inline const CHAR16 *Chars(const std::u16string &String)
{
  return reinterpret_cast<const CHAR16 *>(String.c_str());
}

inline CHAR16 *MutableChars(std::u16string &String)
{
  return reinterpret_cast<CHAR16 *>(String.data());
}

std::string Utf8(std::u16string_view String);
std::u16string Utf16(std::string_view String);

/// Registry format, upper case: 8-4-4-4-12.
std::string GuidText(const EFI_GUID &Guid);

/// The GUID of a registry-format text; all zero when it is not one.
EFI_GUID ParseGuid(std::string_view Text);

std::string StatusText(EFI_STATUS Status);

}  // namespace Zr::Host

#endif
