/** @file
  Pure pieces of the system-information page: bounded access to SMBIOS
  records, the texts built from them, the split of long texts over several
  lines and the mapping of the board's platform-support record. No firmware
  calls; every record is outside input and is never read past its end.
**/

#ifndef SYSTEM_INFO_TEXT_H_
#define SYSTEM_INFO_TEXT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
}

/// Largest record the walk accepts: formatted area and strings.
constexpr UINTN SmbiosRecordLimit = 0x10000;

/// Size of the record at Record (formatted area, strings, the double NUL),
/// looking at no more than Limit bytes; 0 when it does not end inside them
/// or its formatted area is shorter than the header.
UINTN SmbiosRecordSize(CONST UINT8 *Record, UINTN Limit);

/// A whole SMBIOS record: Bytes holds the formatted area and the strings.
struct SmbiosRecord {
  Zr::ByteView Bytes;

  UINT8 Type() const { return Bytes.Size() > 0 ? Bytes[0] : 0xFF; }
  UINT8 Length() const { return Bytes.Size() > 1 ? Bytes[1] : 0; }
  UINT16 Handle() const { return Word(2, 0xFFFF); }

  /// The formatted area; never longer than the record.
  Zr::ByteView Formatted() const { return Bytes.Sub(0, Length()); }
  /// A field of the formatted area, or Fallback when the record is shorter.
  UINT8 Byte(UINTN Offset, UINT8 Fallback = 0) const;
  UINT16 Word(UINTN Offset, UINT16 Fallback = 0) const;
  UINT32 Dword(UINTN Offset, UINT32 Fallback = 0) const;
  /// The string the byte field at Offset refers to, without its NUL;
  /// empty for index 0, a missing string or a field past the area.
  Zr::ByteView String(UINTN Offset) const;
};

/// Widens an ASCII text into Text (Count characters with the NUL), cut to
/// fit; returns the characters written.
UINTN WidenText(Zr::ByteView Ascii, CHAR16 *Text, UINTN Count);

/// Kilobytes of a type 7 size word: bit 15 set means units of 64 KB.
UINT32 CacheSizeKb(UINT16 SizeWord);

/// A cache size as "%d%s", in the largest of KB, MB, GB that keeps it
/// whole; no unit for 0.
VOID FormatCacheSize(UINT32 Kilobytes, CHAR16 *Text, UINTN Count);

/// Upper-case hex digits of Value without leading zeros, right-aligned
/// in Width characters with spaces.
VOID FormatHexRight(UINT64 Value, UINTN Width, CHAR16 *Text, UINTN Count);

/// A battery line from the SBDS serial number and manufacture date:
/// "%05d %04d/%02d/%02d".
VOID FormatBatteryLine(UINT16 Serial, UINT16 PackedDate, CHAR16 *Text, UINTN Count);

/// Size in GB of a type 17 record's size words; 0 for no device or for a
/// size in kilobytes (bit 15 set), which is not counted as a slot.
UINT32 MemoryDeviceSizeGb(UINT16 SizeWord, UINT32 ExtendedSizeMb);

/// Lines of at most 50 characters for a text of Length characters: 1 up
/// to 50, else ceil(Length / 50).
UINTN LongTextLineCount(UINTN Length);

/// Start and length of line Index of Lines nearly equal lines of a text
/// of Length characters (the first Length mod Lines lines one longer).
VOID LongTextLine(UINTN Length, UINTN Lines, UINTN Index, UINTN *Start, UINTN *Count);

/// Fills the 39 forms bytes of PlatformSupport from the board's record
/// (at least 31 bytes) and the setup query's platform byte.
VOID MapPlatformSupport(Zr::ByteView Record, UINT8 QueryByte, Zr::MutableByteView Support);

/// The EndOfDxe bytes taken from a fresh record.
VOID RefreshPlatformSupport(Zr::ByteView Record, Zr::MutableByteView Support);

#endif
