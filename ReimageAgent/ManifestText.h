/** @file
  The text of "recovery.mft": the agent version, the header line, the lines
  that are not file entries, and the fields of a matched entry.
**/

#ifndef REIMAGE_AGENT_MANIFEST_TEXT_H_
#define REIMAGE_AGENT_MANIFEST_TEXT_H_

#include <Zr/Cxx.h>

namespace Recovery {

/// Manifests shorter than this are refused and not searched for a version.
constexpr UINTN kMinManifestSize = 16;

constexpr UINTN kDigestSize = 32;

/// The entry grammar: hexadecimal SHA-256, path, decimal size, line end.
inline constexpr char16_t kManifestLinePattern[] =
  u"([[:xdigit:]]+)[[:blank:]]+([[:word:].\\/\\\\_-]+)[[:blank:]]+([[:digit:]]+)[[:blank:]\n\r]*";

/// The number behind the first "agent_version=", modulo 65536; 0 without one
/// or for a manifest shorter than kMinManifestSize.
UINT16 FindAgentVersion(Zr::ByteView Manifest);

/// Offset just past the first line feed; FALSE when there is none.
BOOLEAN FindBodyStart(Zr::Span<CONST CHAR16> Text, UINTN *Offset);

/// Characters at the start of Text that hold no file entry: blank lines and a
/// line that only restates "agent_version=" with its number.
UINTN SkipNonEntryLines(Zr::Span<CONST CHAR16> Text);

/// Hexadecimal digits to bytes, high nibble first; an odd last digit fills a
/// high nibble. Size in: room, out: bytes needed (EFI_BUFFER_TOO_SMALL when
/// the room is short) or written.
EFI_STATUS HexToBytes(Zr::Span<CONST CHAR16> Digits, UINT8 *Buffer, UINTN *Size);

/// Decimal digits to a value; EFI_INVALID_PARAMETER for no digit, another
/// character or overflow.
EFI_STATUS DecimalToUint64(Zr::Span<CONST CHAR16> Digits, UINT64 *Value);

/// One matched entry: the digest capture and the size capture decoded.
struct DecodedEntry {
  UINT8 Digest[kDigestSize];
  UINT64 Size;
};

EFI_STATUS DecodeEntryFields(Zr::Span<CONST CHAR16> DigestDigits, Zr::Span<CONST CHAR16> SizeDigits,
                             DecodedEntry *Entry);

}  // namespace Recovery

#endif
