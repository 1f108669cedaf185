/** @file
  The ring of the manufacturing log: 16 entries, Next the one written next,
  Count the entries held.
**/

#include "PostError.h"

extern "C" {
#include <Library/BaseLib.h>
}

namespace PostError {

VOID NormalizeLog(ZR_MFG_ERROR_LOG &Log)
{
  // A damaged header must not index the ring; the entries themselves are kept.
  if (Log.Count > ZR_MFG_ERROR_LOG_ENTRIES) {
    Log.Count = ZR_MFG_ERROR_LOG_ENTRIES;
  }
  if (Log.Next >= ZR_MFG_ERROR_LOG_ENTRIES) {
    Log.Next = Log.Count % ZR_MFG_ERROR_LOG_ENTRIES;
  }
}

VOID AppendLogCodes(ZR_MFG_ERROR_LOG &Log, const UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES], const LogTime &Time)
{
  NormalizeLog(Log);
  for (UINT32 Code : Codes) {
    if (Code == 0) {
      break;
    }
    ZR_MFG_ERROR_LOG_ENTRY &Entry = Log.Entry[Log.Next];
    Entry = {Code, Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, {0, 0}};
    Log.Next = (Log.Next + 1) % ZR_MFG_ERROR_LOG_ENTRIES;
    if (Log.Count < ZR_MFG_ERROR_LOG_ENTRIES) {
      Log.Count++;
    }
  }
}

VOID CollectLogCodes(LIST_ENTRY *List, UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES], UINTN &Used)
{
  if (List == nullptr) {
    return;
  }
  for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link) && (Used < ZR_MFG_ERROR_LOG_ENTRIES);
       Link = GetNextNode(List, Link)) {
    Codes[Used++] = BASE_CR(Link, ErrorReportNode, Link)->Value;
  }
}

}  // namespace PostError
