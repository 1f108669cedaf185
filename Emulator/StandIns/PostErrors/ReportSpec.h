/** @file
  Error reports as the scenario writes them in fw_cfg: "TYPE:VALUE" items
  separated by ';', numbers in hex with 0x or in decimal, for example
  "0x80000002:0xF0858000;0x8000F102:0xF0868001". A ":+" after an item
  attaches four bytes of status-code data to it (SMM answers only).
**/

#ifndef ZR_POST_ERRORS_REPORT_SPEC_H_
#define ZR_POST_ERRORS_REPORT_SPEC_H_

#include <Zr/Cxx.h>

namespace PostErrors {

struct ReportSpec {
  UINT32 Type;
  UINT32 Value;
  BOOLEAN WithData;
};

constexpr UINTN kMaxReports = 32;

/// Parses Text (Length bytes, not NUL-terminated); returns the count.
UINTN ParseReports(const CHAR8 *Text, UINTN Length, ReportSpec (&Reports)[kMaxReports]);

}  // namespace PostErrors

#endif
