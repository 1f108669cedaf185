/** @file
  CHAR16, UTF-8 and GUID text helpers.
**/

#include <FakeFirmware/Text.h>

#include <cstdio>

namespace Zr::Host {

// Converts between the firmware's CHAR16 strings, the UTF-16 and UTF-8 strings of the host, and
// the text forms of GUIDs and status values. The functions share no state and return their results
// by value. GuidText and ParseGuid use the same layout, so the text of one can be read by the
// other, and GuidText's fixed upper-case form makes it fit to be a lookup key.
std::u16string Text(const CHAR16 *String)
{
  std::u16string Result;
  for (; (String != nullptr) && (*String != 0); String++) {
    Result.push_back(static_cast<char16_t>(*String));
  }
  return Result;
}

// For strings that may lack a terminator: the index is tested against MaxChars before the
// character is read, so nothing past the limit is touched.
std::u16string Text(const CHAR16 *String, UINTN MaxChars)
{
  std::u16string Result;
  for (UINTN Index = 0; (String != nullptr) && (Index < MaxChars) && (String[Index] != 0); Index++) {
    Result.push_back(static_cast<char16_t>(String[Index]));
  }
  return Result;
}

std::string Utf8(std::u16string_view String)
{
  std::string Result;
  for (UINTN Index = 0; Index < String.size(); Index++) {
    UINT32 Code = String[Index];
    if ((Code >= 0xD800) && (Code < 0xDC00) && (Index + 1 < String.size())) {
      // Joins a surrogate pair and steps over its second half. D83D DE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600. A high surrogate at the very end has no partner and is encoded
      // alone in three bytes.
      Code = 0x10000 + ((Code - 0xD800) << 10) + (String[++Index] - 0xDC00);
    }
    if (Code < 0x80) {
      Result.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
      Result.push_back(static_cast<char>(0xC0 | (Code >> 6)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
      // 0x20AC splits into 2, 2 and 0x2C, giving the bytes E2 82 AC.
      Result.push_back(static_cast<char>(0xE0 | (Code >> 12)));
      Result.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
      Result.push_back(static_cast<char>(0xF0 | (Code >> 18)));
      Result.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    }
  }
  return Result;
}

std::u16string Utf16(std::string_view String)
{
  std::u16string Result;
  for (UINTN Index = 0; Index < String.size();) {
    UINT8 Lead = static_cast<UINT8>(String[Index]);
    UINTN Length = (Lead < 0x80) ? 1 : (Lead < 0xE0) ? 2 : (Lead < 0xF0) ? 3 : 4;
    // The mask drops the length marker from the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. For E2 82 AC, Code goes from 2 to 0x82 to 0x20AC.
    UINT32 Code = (Length == 1) ? Lead : (Lead & (0x7F >> Length));
    // The second condition keeps a sequence cut off by the end of the string from being read past
    // it.
    for (UINTN More = 1; (More < Length) && (Index + More < String.size()); More++) {
      Code = (Code << 6) | (static_cast<UINT8>(String[Index + More]) & 0x3F);
    }
    Index += Length;
    if (Code >= 0x10000) {
      Code -= 0x10000;
      // For 0x1F600 the remainder is 0xF600, which gives D83D and then DE00.
      Result.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
      Result.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
    } else {
      Result.push_back(static_cast<char16_t>(Code));
    }
  }
  return Result;
}

std::string GuidText(const EFI_GUID &Guid)
{
  char Buffer[40];
  snprintf(Buffer, sizeof(Buffer), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Guid.Data1, Guid.Data2,
           Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5],
           Guid.Data4[6], Guid.Data4[7]);
  return Buffer;
}

EFI_GUID ParseGuid(std::string_view Text)
{
  EFI_GUID Guid = {};
  unsigned Data1 = 0, Data2 = 0, Data3 = 0, Bytes[8] = {};
  std::string Copy(Text);
  // All eleven fields must convert, otherwise the result is the zero GUID. They are read into
  // unsigned variables because %X stores a whole unsigned int, which would overrun the GUID's
  // smaller fields.
  if (sscanf(Copy.c_str(), "%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X", &Data1, &Data2, &Data3, &Bytes[0], &Bytes[1],
             &Bytes[2], &Bytes[3], &Bytes[4], &Bytes[5], &Bytes[6], &Bytes[7]) != 11) {
    return Guid;
  }
  Guid.Data1 = Data1;
  Guid.Data2 = static_cast<UINT16>(Data2);
  Guid.Data3 = static_cast<UINT16>(Data3);
  for (int Index = 0; Index < 8; Index++) {
    Guid.Data4[Index] = static_cast<UINT8>(Bytes[Index]);
  }
  return Guid;
}

std::string StatusText(EFI_STATUS Status)
{
  struct Name {
    EFI_STATUS Status;
    const char *Text;
  };
  static const Name kNames[] = {
    {EFI_SUCCESS, "EFI_SUCCESS"},
    {EFI_LOAD_ERROR, "EFI_LOAD_ERROR"},
    {EFI_INVALID_PARAMETER, "EFI_INVALID_PARAMETER"},
    {EFI_UNSUPPORTED, "EFI_UNSUPPORTED"},
    {EFI_BAD_BUFFER_SIZE, "EFI_BAD_BUFFER_SIZE"},
    {EFI_BUFFER_TOO_SMALL, "EFI_BUFFER_TOO_SMALL"},
    {EFI_NOT_READY, "EFI_NOT_READY"},
    {EFI_DEVICE_ERROR, "EFI_DEVICE_ERROR"},
    {EFI_WRITE_PROTECTED, "EFI_WRITE_PROTECTED"},
    {EFI_OUT_OF_RESOURCES, "EFI_OUT_OF_RESOURCES"},
    {EFI_VOLUME_CORRUPTED, "EFI_VOLUME_CORRUPTED"},
    {EFI_VOLUME_FULL, "EFI_VOLUME_FULL"},
    {EFI_NO_MEDIA, "EFI_NO_MEDIA"},
    {EFI_NOT_FOUND, "EFI_NOT_FOUND"},
    {EFI_ACCESS_DENIED, "EFI_ACCESS_DENIED"},
    {EFI_TIMEOUT, "EFI_TIMEOUT"},
    {EFI_ABORTED, "EFI_ABORTED"},
    {EFI_SECURITY_VIOLATION, "EFI_SECURITY_VIOLATION"},
  };
  for (const Name &Entry : kNames) {
    if (Entry.Status == Status) {
      return Entry.Text;
    }
  }
  // A status that is not in the table is shown in hex. The longest text, 0x with 16 digits and the
  // terminator, takes 19 bytes.
  char Buffer[24];
  snprintf(Buffer, sizeof(Buffer), "0x%llX", static_cast<unsigned long long>(Status));
  return Buffer;
}

}  // namespace Zr::Host
