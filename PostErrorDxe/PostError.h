/** @file
  The pieces of the POST-error driver.
**/

#ifndef POST_ERROR_DXE_POST_ERROR_H_
#define POST_ERROR_DXE_POST_ERROR_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Guid/ErrorReportRecord.h>
#include <Guid/ManufacturingErrorLog.h>
#include <Library/BufferWriterLib.h>
}

namespace PostError {

//
// Report lists, one per type, in arrival order.
//

constexpr UINTN kTypeCount = 8;

/// The types in the order the main phase shows them, then the deferred ones.
constexpr UINT32 kTypes[kTypeCount] = {
  ZR_ERROR_TYPE_MINOR,       ZR_ERROR_TYPE_MAJOR,       ZR_ERROR_TYPE_PLATFORM_F002, ZR_ERROR_TYPE_PLATFORM_F102,
  ZR_ERROR_TYPE_UNCONTAINED, ZR_ERROR_TYPE_UNRECOVERED, ZR_ERROR_TYPE_PLATFORM_F202, ZR_ERROR_TYPE_PLATFORM_F302,
};

/// The order of the manufacturing log and of the 'HWSS' text.
constexpr UINT32 kRecordOrder[kTypeCount] = {
  ZR_ERROR_TYPE_MINOR,         ZR_ERROR_TYPE_MAJOR,       ZR_ERROR_TYPE_PLATFORM_F002, ZR_ERROR_TYPE_PLATFORM_F202,
  ZR_ERROR_TYPE_PLATFORM_F102, ZR_ERROR_TYPE_UNCONTAINED, ZR_ERROR_TYPE_UNRECOVERED,   ZR_ERROR_TYPE_PLATFORM_F302,
};

struct ErrorReportNode {
  LIST_ENTRY Link;
  UINT32 Value;
  UINT8 Shown;
};

struct ReportLists {
  LIST_ENTRY Heads[kTypeCount];
  BOOLEAN Deferred;  ///< only the two deferred types are filed
};

/// Pool lists with empty heads; NULL when they cannot be allocated.
ReportLists *CreateReportLists(BOOLEAN Deferred);
VOID FreeReportLists(ReportLists *Lists);
/// The list of a type; NULL for a type that is not filed.
LIST_ENTRY *ListOfType(ReportLists &Lists, UINT32 Type);
/// Files a report under its type; other types are dropped.
VOID AddErrorReport(ReportLists &Lists, UINT32 Type, UINT32 Value);

/// TRUE for values of the form 0xF0xxxxxx, the only ones with texts.
inline BOOLEAN HasText(UINT32 Value)
{
  return (Value >> 24) == 0xF0;
}
inline UINT8 ClassOf(UINT32 Value)
{
  return static_cast<UINT8>(Value >> 16);
}

//
// Sources.
//

BOOLEAN HasErrorReports();
VOID CollectHobReports(ReportLists &Lists);
VOID CollectDxeReports(ReportLists &Lists);
VOID CollectSmmReports(ReportLists &Lists);

/// Calls Report for every entry of an SMM answer, never leaving Data.
template <typename Callback>
VOID WalkSmmEntries(Zr::ByteView Data, Callback &&Report);

//
// Texts.
//

/// Language NULL: the platform language. The strings are pool buffers.
EFI_STATUS LookupErrorMessage(UINT32 Code, CONST CHAR8 *Language, CHAR16 **Description, CHAR16 **Item, CHAR16 **Footer);
/// The module's own string package, registered at entry.
VOID SetHiiHandle(EFI_HII_HANDLE Handle);
/// The module's string in Language (NULL: platform language, "en-US" fallback).
CHAR16 *ModuleString(EFI_STRING_ID Id, CONST CHAR8 *Language);

/// Splits Text at each LF into at most Capacity lines (a CR stays in its
/// line); the lines are new pool strings. Returns the count added.
UINTN AppendTextLines(CONST CHAR16 *Text, CHAR16 **Lines, UINTN Count, UINTN Capacity);

//
// Display.
//

VOID ShowPostErrorsMain();
VOID ShowPostErrorsDeferred();

//
// Lasting records: the manufacturing log and the 'HWSS' buffer.
//

constexpr UINT32 kHwssSignature = SIGNATURE_32('H', 'W', 'S', 'S');
constexpr UINTN kHwssSize = 0x802;
constexpr UINTN kHwssRecords = 2048;
constexpr UINT8 kHwssRecordEnd = 0x06;

/// Adds one item text as a record; FALSE once the writer has overflowed.
BOOLEAN AppendTextRecord(ZR_BUFFER_WRITER &Writer, UINT16 &Count, CONST CHAR16 *Text);

struct LogTime {
  UINT16 Year;
  UINT8 Month, Day, Hour, Minute;
};

/// Brings a stored log's Count and Next back into range.
VOID NormalizeLog(ZR_MFG_ERROR_LOG &Log);
/// Writes the codes (up to a 0 code or 16) into the ring at Next.
VOID AppendLogCodes(ZR_MFG_ERROR_LOG &Log, const UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES], const LogTime &Time);
/// Adds the list's values after the codes already in the array, up to 16.
VOID CollectLogCodes(LIST_ENTRY *List, UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES], UINTN &Used);

VOID AllocatePostErrorTextBuffer();
VOID AppendReportsToTextBuffer(LIST_ENTRY *List);
BOOLEAN ManufacturingLogExists();
EFI_STATUS PublishManufacturingLog(const UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES]);
/// The log as one text (entries in storage order, LF between); NULL when empty.
CHAR16 *BuildLogText(const ZR_MFG_ERROR_LOG &Log);

EFI_STATUS InstallPostErrorRecordText();

//
// Waits after a dialog.
//

/// Waits for ENTER, or up to TimeoutMs when it is nonzero; TRUE for ENTER.
BOOLEAN WaitForEnter(UINT32 TimeoutMs);
/// Waits for ENTER or F2; TRUE for F2.
BOOLEAN WaitForEnterOrF2();

//
// Template bodies.
//

template <typename Callback>
VOID WalkSmmEntries(Zr::ByteView Data, Callback &&Report)
{
  constexpr UINTN kEntrySize = 40;
  constexpr UINTN kDataHeaderSize = 4;  // UINT16 HeaderSize, UINT16 Size
  UINTN Offset = 0;
  while (Data.Holds(Offset, kEntrySize)) {
    UINT32 Type = 0;
    UINT32 Value = 0;
    UINT64 Pointer = 0;
    Zr::ReadLe(Data, Offset, &Type);
    Zr::ReadLe(Data, Offset + 4, &Value);
    Zr::ReadLe(Data, Offset + 32, &Pointer);
    Report(Type, Value);
    Offset += kEntrySize;
    if (Pointer != 0) {
      UINT16 HeaderSize = 0;
      UINT16 Size = 0;
      if (!Zr::ReadLe(Data, Offset, &HeaderSize) || !Zr::ReadLe(Data, Offset + 2, &Size) ||
          !Data.Holds(Offset, static_cast<UINTN>(HeaderSize) + Size) ||
          (static_cast<UINTN>(HeaderSize) + Size < kDataHeaderSize)) {
        return;  // the attached data leaves the answer: nothing after it is trusted
      }
      Offset += static_cast<UINTN>(HeaderSize) + Size;
    }
  }
}

}  // namespace PostError

#endif
