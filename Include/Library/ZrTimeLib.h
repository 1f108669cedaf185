/** @file
  Calendar arithmetic on EFI_TIME: seconds since 1970-01-01 00:00:00 UTC,
  back again, and the two printed forms of a time (an ISO-like stamp for
  file names and the display form for dialogs).

  A TimeZone in -1440..1440 minutes is applied (UTC = local + TimeZone);
  other values (EFI_UNSPECIFIED_TIMEZONE among them) leave the fields as they
  stand.
**/

#ifndef ZR_TIME_LIB_H_
#define ZR_TIME_LIB_H_

#include <Uefi.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Characters of the display form's buffer, its terminator included.
#define ZR_DISPLAY_TIME_CHARS 65

/// Bytes of the stamp buffer that FormatIsoTimeStamp allocates.
#define ZR_ISO_STAMP_SIZE 26

/// Gregorian: divisible by 4 and not by 100, or divisible by 400.
BOOLEAN EFIAPI IsLeapYear(UINT16 Year);

/// Seconds since 1970-01-01 00:00:00 UTC. Months beyond 12 count as 12.
UINT64 EFIAPI EfiTimeToSeconds(CONST EFI_TIME *Time);

/// Fills Time (local time when TimeZone is in range) and stores TimeZone.
/// Seconds beyond the last second of year 9999 give that second.
VOID EFIAPI SecondsToEfiTime(UINT64 Seconds, EFI_TIME *Time, INT16 TimeZone);

/// "YYYY-MM-DDTHHMMSSZ" of the normalised clock fields in a new
/// ZR_ISO_STAMP_SIZE-byte pool buffer; NULL when Time is NULL or no pool.
CHAR8 *EFIAPI FormatIsoTimeStamp(CONST EFI_TIME *Time);

/// "MM/DD/YYYY HH:MM:SS" with "(GMT +H:MM)", "(Invalid Timezone)" or no
/// suffix, into Out of ZR_DISPLAY_TIME_CHARS characters (always terminated).
VOID EFIAPI FormatDisplayTime(CONST EFI_TIME *Time, CHAR16 *Out);

#ifdef __cplusplus
}
#endif

#endif
