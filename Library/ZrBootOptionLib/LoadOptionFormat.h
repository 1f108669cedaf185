/** @file
  The stored forms of load options and of the boot-order policy, as pure
  functions over byte views.

  Boot####/Driver####: Attributes (4), FilePathListLength (2), Description
  (CHAR16 with NUL), FilePath, OptionalData, then optionally the trailer
  {Flags, Magic}.
**/

#ifndef ZR_BOOT_OPTION_LOAD_OPTION_FORMAT_H_
#define ZR_BOOT_OPTION_LOAD_OPTION_FORMAT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrBootOptionLib.h>
}

namespace Zr {

inline constexpr UINTN kLoadOptionHeaderSize = 6;  // Attributes + FilePathListLength

/// The parts of a valid load-option variable, as views into its bytes.
struct ParsedLoadOption {
  UINT32 Attributes = 0;
  ByteView Description;   ///< CHAR16 text with its NUL.
  ByteView FilePath;      ///< The first path, up to and including its end-entire node.
  ByteView OptionalData;  ///< Empty when there is none.
  BOOLEAN HasTrailer = FALSE;
  ZR_BOOT_OPTION_TRAILER Trailer = {0, 0};  ///< Flags 0 without a trailer.
};

/// Byte size of a NUL-terminated CHAR16 text that starts at Offset, NUL
/// included; 0 when no NUL lies inside Bytes.
UINTN BoundedTextSize(ByteView Bytes, UINTN Offset);

/// The structural checks of a load-option variable: header, description
/// ending inside, a non-empty path list inside, and a walk of its nodes that
/// reaches an end-entire node inside the list.
BOOLEAN IsValidLoadOptionData(ByteView Data);

/// Splits a valid variable into its parts. The magic counts as a trailer
/// only when 8 bytes really follow the path list.
BOOLEAN ParseLoadOption(ByteView Data, ParsedLoadOption *Parsed);

/// Bytes of the variable that BuildLoadOption writes.
UINTN LoadOptionVariableSize(UINTN DescriptionSize, UINTN FilePathSize, UINTN OptionalDataSize);

/// Writes the variable (always with the trailer) into Out; FALSE when Out
/// has not exactly the size LoadOptionVariableSize gives or a part is too big.
BOOLEAN BuildLoadOption(UINT32 Attributes, ByteView Description, ByteView FilePath, ByteView OptionalData, UINT32 Flags,
                        MutableByteView Out);

/// 0-9 and A-F count; every other character counts as 0.
UINT8 HexDigitValue(CHAR16 Digit);

/// The option number in the four digits after "Boot" or "Driver"; the name
/// may end early, missing digits count as 0.
UINT16 OptionNumberFromName(CONST CHAR16 *Name);

/// A policy record counts only when it has at least 104 bytes and a Count
/// of at most 25.
BOOLEAN ReadBootOrderRecord(ByteView Data, ZR_BOOT_ORDER_RECORD *Record);

/// Index among the first Count entries that holds Number, or -1.
INTN FindBootOrderEntry(const ZR_BOOT_ORDER_RECORD &Record, UINT16 Number);

/// Removes entry Index (below Count) and its place in Position.
VOID RemoveBootOrderEntry(ZR_BOOT_ORDER_RECORD *Record, UINTN Index);

/// Removes the first occurrence of Number from a UINT16 order list;
/// returns the new entry count, or Count when it was not there.
UINTN RemoveFromOrderList(Span<UINT16> Order, UINT16 Number);

}  // namespace Zr

#endif
