/** @file
  Parsing the scenario's error reports.
**/

#include "ReportSpec.h"

namespace PostErrors {
namespace {

BOOLEAN ParseNumber(const CHAR8 *&At, const CHAR8 *End, UINT32 *Value)
{
  UINT32 Base = 10;
  if ((End - At >= 2) && (At[0] == '0') && ((At[1] == 'x') || (At[1] == 'X'))) {
    Base = 16;
    At += 2;
  }
  UINT64 Result = 0;
  const CHAR8 *Start = At;
  for (; At < End; At++) {
    UINT32 Digit;
    if ((*At >= '0') && (*At <= '9')) {
      Digit = static_cast<UINT32>(*At - '0');
    } else if ((Base == 16) && (*At >= 'a') && (*At <= 'f')) {
      Digit = static_cast<UINT32>(*At - 'a' + 10);
    } else if ((Base == 16) && (*At >= 'A') && (*At <= 'F')) {
      Digit = static_cast<UINT32>(*At - 'A' + 10);
    } else {
      break;
    }
    Result = Result * Base + Digit;
    if (Result > MAX_UINT32) {
      return FALSE;
    }
  }
  *Value = static_cast<UINT32>(Result);
  return At != Start;
}

}  // namespace

UINTN ParseReports(const CHAR8 *Text, UINTN Length, ReportSpec (&Reports)[kMaxReports])
{
  UINTN Count = 0;
  const CHAR8 *At = Text;
  const CHAR8 *End = Text + Length;
  while ((At < End) && (Count < kMaxReports)) {
    ReportSpec Report = {};
    if (!ParseNumber(At, End, &Report.Type) || (At == End) || (*At++ != ':') || !ParseNumber(At, End, &Report.Value)) {
      break;
    }
    if ((End - At >= 2) && (At[0] == ':') && (At[1] == '+')) {
      Report.WithData = TRUE;
      At += 2;
    }
    Reports[Count++] = Report;
    while ((At < End) && ((*At == ';') || (*At == ' ') || (*At == '\n'))) {
      At++;
    }
  }
  return Count;
}

}  // namespace PostErrors
