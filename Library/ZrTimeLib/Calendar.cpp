/** @file
  Seconds since 1970 and back.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrTimeLib.h>
}

namespace {

constexpr UINT64 kDay = 86400;
constexpr UINT16 kEpochYear = 1970;
constexpr UINT16 kLastYear = 9999;
constexpr UINT8 kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

UINT64 YearSeconds(UINT16 Year)
{
  return (IsLeapYear(Year) ? 366 : 365) * kDay;
}

UINT64 MonthSeconds(UINT16 Year, UINT8 Month)
{
  UINT64 Days = kDaysInMonth[Month - 1];
  if ((Month == 2) && IsLeapYear(Year)) {
    Days++;
  }
  return Days * kDay;
}

BOOLEAN ZoneApplies(INT16 TimeZone)
{
  return (TimeZone >= -1440) && (TimeZone <= 1440);
}

/// Seconds from the epoch to the first second of Year.
UINT64 SecondsBeforeYear(UINT16 Year)
{
  UINT64 Seconds = 0;
  for (UINT16 Each = kEpochYear; Each < Year; Each++) {
    Seconds += YearSeconds(Each);
  }
  return Seconds;
}

}  // namespace

extern "C" BOOLEAN EFIAPI IsLeapYear(UINT16 Year)
{
  return (((Year % 4) == 0) && ((Year % 100) != 0)) || ((Year % 400) == 0);
}

extern "C" UINT64 EFIAPI EfiTimeToSeconds(CONST EFI_TIME *Time)
{
  UINT64 Seconds = SecondsBeforeYear(Time->Year);
  UINT8 Months = (Time->Month > 12) ? 12 : Time->Month;
  for (UINT8 Month = 1; Month < Months; Month++) {
    Seconds += MonthSeconds(Time->Year, Month);
  }
  Seconds += (static_cast<UINT64>(Time->Day) - 1) * kDay + Time->Hour * 3600ULL + Time->Minute * 60ULL + Time->Second;
  if (ZoneApplies(Time->TimeZone)) {
    Seconds += static_cast<UINT64>(static_cast<INT64>(Time->TimeZone) * 60);
  }
  return Seconds;
}

extern "C" VOID EFIAPI SecondsToEfiTime(UINT64 Seconds, EFI_TIME *Time, INT16 TimeZone)
{
  if (ZoneApplies(TimeZone)) {
    Seconds -= static_cast<UINT64>(static_cast<INT64>(TimeZone) * 60);
  }
  // The clock's range ends with year 9999; past it, nothing is meaningful.
  constexpr UINT64 kPastLast = 253402300800ULL;  // 10000-01-01 00:00:00
  if (Seconds >= kPastLast) {
    Seconds = kPastLast - 1;
  }
  UINT16 Year = kEpochYear;
  while ((Year < kLastYear) && (Seconds >= YearSeconds(Year))) {
    Seconds -= YearSeconds(Year);
    Year++;
  }
  UINT8 Month = 1;
  while ((Month < 12) && (Seconds >= MonthSeconds(Year, Month))) {
    Seconds -= MonthSeconds(Year, Month);
    Month++;
  }
  Time->Year = Year;
  Time->Month = Month;
  Time->Day = static_cast<UINT8>(Seconds / kDay + 1);
  Seconds %= kDay;
  Time->Hour = static_cast<UINT8>(Seconds / 3600);
  Time->Minute = static_cast<UINT8>((Seconds % 3600) / 60);
  Time->Second = static_cast<UINT8>(Seconds % 60);
  Time->TimeZone = TimeZone;
}
