/** @file
  Which status codes the board's status-code log keeps, and the line it
  writes for each: "ZR-STATUS type=0x%08x value=0x%08x[ data=<hex>]".
**/

#ifndef ZR_STANDINS_STATUS_CODE_LINE_H_
#define ZR_STANDINS_STATUS_CODE_LINE_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Pi/PiStatusCode.h>
}

namespace Zr::StatusLog {

/// Extended data bytes shown in a line; longer data is cut and marked "...".
constexpr UINTN kMaxDataBytes = 80;
/// Room for the longest line and its NUL.
constexpr UINTN kLineSize = 64 + 2 * kMaxDataBytes;

/// TRUE for the maker's progress and error codes (value high byte 0xF0) and
/// for any code that carries an event-log record.
BOOLEAN IsKept(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, CONST EFI_STATUS_CODE_DATA *Data);

/// TRUE when Data has the form of the maker's event record: a specific-data
/// header followed by 16 bytes whose first 8 are zero.
BOOLEAN IsEventRecord(CONST EFI_STATUS_CODE_DATA *Data);

/// Writes the log line (without line end) into Line; Extended holds the data
/// behind the header, empty when there is none.
VOID FormatLine(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, ByteView Extended, Span<CHAR8> Line);

/// The extended data of a report, empty when there is none.
ByteView ExtendedData(CONST EFI_STATUS_CODE_DATA *Data);

}  // namespace Zr::StatusLog

#endif
