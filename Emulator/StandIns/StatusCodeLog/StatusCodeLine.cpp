/** @file
  Which status codes the board's status-code log keeps, and their lines.
**/

#include "StatusCodeLine.h"

extern "C" {
#include <Guid/StatusCodeDataTypeId.h>
#include <Library/BaseMemoryLib.h>
}

namespace Zr::StatusLog {
namespace {

constexpr UINT32 kMakerByte = 0xF0;
constexpr UINTN kEventRecordSize = 16;
constexpr UINTN kEventRecordZeroPrefix = 8;

/// Appends characters and stops, NUL-terminated, where the line ends.
class LineWriter {
public:
  explicit LineWriter(Span<CHAR8> Line) : mLine(Line) { Terminate(); }

  VOID Text(CONST CHAR8 *Text)
  {
    while (*Text != 0) {
      Char(*Text++);
    }
  }
  VOID Hex(UINT64 Value, UINTN Digits)
  {
    while (Digits-- > 0) {
      Char(kHexDigits[(Value >> (4 * Digits)) & 0xF]);
    }
  }

private:
  static constexpr CHAR8 kHexDigits[] = "0123456789abcdef";

  VOID Char(CHAR8 Value)
  {
    if (mUsed + 1 < mLine.Size()) {
      mLine[mUsed++] = Value;
      Terminate();
    }
  }
  VOID Terminate()
  {
    if (!mLine.Empty()) {
      mLine[mUsed] = 0;
    }
  }

  Span<CHAR8> mLine;
  UINTN mUsed = 0;
};

}  // namespace

ByteView ExtendedData(CONST EFI_STATUS_CODE_DATA *Data)
{
  if ((Data == nullptr) || (Data->HeaderSize < sizeof(EFI_STATUS_CODE_DATA))) {
    return ByteView();
  }
  return ByteView(reinterpret_cast<CONST UINT8 *>(Data) + Data->HeaderSize, Data->Size);
}

BOOLEAN IsEventRecord(CONST EFI_STATUS_CODE_DATA *Data)
{
  if ((Data == nullptr) || (Data->HeaderSize != sizeof(EFI_STATUS_CODE_DATA)) || (Data->Size != kEventRecordSize) ||
      !CompareGuid(&Data->Type, &gEfiStatusCodeSpecificDataGuid)) {
    return FALSE;
  }
  ByteView Record = ExtendedData(Data);
  for (UINTN Index = 0; Index < kEventRecordZeroPrefix; Index++) {
    if (Record[Index] != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOLEAN IsKept(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, CONST EFI_STATUS_CODE_DATA *Data)
{
  UINT32 Kind = Type & EFI_STATUS_CODE_TYPE_MASK;
  BOOLEAN MakerCode = ((Kind == EFI_PROGRESS_CODE) || (Kind == EFI_ERROR_CODE)) && ((Value >> 24) == kMakerByte);
  return MakerCode || IsEventRecord(Data);
}

VOID FormatLine(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, ByteView Extended, Span<CHAR8> Line)
{
  LineWriter Writer(Line);
  Writer.Text("ZR-STATUS type=0x");
  Writer.Hex(Type, 8);
  Writer.Text(" value=0x");
  Writer.Hex(Value, 8);
  if (Extended.Empty()) {
    return;
  }
  Writer.Text(" data=");
  UINTN Shown = (Extended.Size() < kMaxDataBytes) ? Extended.Size() : kMaxDataBytes;
  for (UINTN Index = 0; Index < Shown; Index++) {
    Writer.Hex(Extended[Index], 2);
  }
  if (Shown < Extended.Size()) {
    Writer.Text("...");
  }
}

}  // namespace Zr::StatusLog
