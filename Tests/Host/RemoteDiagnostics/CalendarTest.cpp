/** @file
  Calendar conversions against the C library, and the printed forms.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <ctime>
#include <string>

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrTimeLib.h>
}

namespace {

using Zr::Host::Text;

class Calendar : public Zr::Host::FirmwareTest {};

EFI_TIME Make(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute, UINT8 Second,
              INT16 Zone = EFI_UNSPECIFIED_TIMEZONE)
{
  EFI_TIME Time = {};
  Time.Year = Year;
  Time.Month = Month;
  Time.Day = Day;
  Time.Hour = Hour;
  Time.Minute = Minute;
  Time.Second = Second;
  Time.TimeZone = Zone;
  return Time;
}

TEST_F(Calendar, LeapYearsFollowTheGregorianRule)
{
  for (UINT16 Year : {2000, 2024, 1972, 2400}) {
    EXPECT_TRUE(IsLeapYear(Year)) << Year;
  }
  for (UINT16 Year : {1900, 2100, 2023, 1970}) {
    EXPECT_FALSE(IsLeapYear(Year)) << Year;
  }
}

TEST_F(Calendar, SecondsAgreeWithTimegmAndGmtimeAcrossTheRange)
{
  // A walk with an odd step touches every month, leap days and year ends.
  for (UINT64 Seconds = 0; Seconds < 4102444800ULL; Seconds += 86400ULL * 17 + 3607) {
    time_t Probe = static_cast<time_t>(Seconds);
    struct tm Broken;
    ASSERT_NE(gmtime_r(&Probe, &Broken), nullptr);
    EFI_TIME Time;
    SecondsToEfiTime(Seconds, &Time, EFI_UNSPECIFIED_TIMEZONE);
    ASSERT_EQ(Time.Year, Broken.tm_year + 1900) << Seconds;
    ASSERT_EQ(Time.Month, Broken.tm_mon + 1) << Seconds;
    ASSERT_EQ(Time.Day, Broken.tm_mday) << Seconds;
    ASSERT_EQ(Time.Hour, Broken.tm_hour) << Seconds;
    ASSERT_EQ(Time.Minute, Broken.tm_min) << Seconds;
    ASSERT_EQ(Time.Second, Broken.tm_sec) << Seconds;
    ASSERT_EQ(static_cast<UINT64>(timegm(&Broken)), EfiTimeToSeconds(&Time)) << Seconds;
  }
  // The last day of February and the first of March in leap and other years.
  for (UINT16 Year : {1972, 2000, 2023, 2024, 2100}) {
    for (UINT8 Day : {28, 29}) {
      EFI_TIME Time =
        Make(Year, (Day == 29 && !IsLeapYear(Year)) ? 3 : 2, (Day == 29 && !IsLeapYear(Year)) ? 1 : Day, 23, 59, 59);
      struct tm Broken = {};
      Broken.tm_year = Time.Year - 1900;
      Broken.tm_mon = Time.Month - 1;
      Broken.tm_mday = Time.Day;
      Broken.tm_hour = 23;
      Broken.tm_min = 59;
      Broken.tm_sec = 59;
      EXPECT_EQ(static_cast<UINT64>(timegm(&Broken)), EfiTimeToSeconds(&Time)) << Year;
    }
  }
}

TEST_F(Calendar, TimeZonesInRangeAreAppliedOthersIgnored)
{
  EFI_TIME Epoch = Make(1970, 1, 1, 0, 0, 0);
  EXPECT_EQ(EfiTimeToSeconds(&Epoch), 0u);
  Epoch.TimeZone = 60;
  EXPECT_EQ(EfiTimeToSeconds(&Epoch), 3600u);
  Epoch.TimeZone = 1441;
  EXPECT_EQ(EfiTimeToSeconds(&Epoch), 0u);

  EFI_TIME March = Make(2020, 3, 1, 0, 0, 0);
  EXPECT_EQ(EfiTimeToSeconds(&March), 1583020800u);
  EFI_TIME Back;
  SecondsToEfiTime(1583020800u, &Back, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ(Back.Year, 2020);
  EXPECT_EQ(Back.Month, 3);
  EXPECT_EQ(Back.Day, 1);

  // 1583020800 UTC is 2020-02-29 19:00 five hours west of GMT.
  SecondsToEfiTime(1583020800u, &Back, 300);
  EXPECT_EQ(Back.Month, 2);
  EXPECT_EQ(Back.Day, 29);
  EXPECT_EQ(Back.Hour, 19);
  EXPECT_EQ(Back.TimeZone, 300);
  EXPECT_EQ(EfiTimeToSeconds(&Back), 1583020800u);
}

TEST_F(Calendar, SecondsBeyondTheClockRangeStopAtItsLastSecond)
{
  EFI_TIME Time;
  SecondsToEfiTime(MAX_UINT64, &Time, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ(Time.Year, 9999);
  EXPECT_EQ(Time.Month, 12);
  EXPECT_EQ(Time.Day, 31);
  EXPECT_EQ(Time.Second, 59);
}

TEST_F(Calendar, IsoStampIsNormalisedAndAlwaysSaysZ)
{
  struct Case {
    EFI_TIME Time;
    const char *Expected;
  } Cases[] = {
    {Make(2021, 3, 4, 5, 6, 7), "2021-03-04T050607Z"},
    {Make(2021, 3, 4, 5, 6, 7, -60), "2021-03-04T050607Z"},
    {Make(2021, 2, 29, 23, 59, 60), "2021-03-02T000000Z"},  // the clock's fields, normalised
  };
  for (const Case &Entry : Cases) {
    CHAR8 *Stamp = FormatIsoTimeStamp(&Entry.Time);
    ASSERT_NE(Stamp, nullptr);
    EXPECT_STREQ(Stamp, Entry.Expected);
    FreePool(Stamp);
  }
  EXPECT_EQ(FormatIsoTimeStamp(nullptr), nullptr);
}

TEST_F(Calendar, DisplayFormTellsTheZoneInHoursEast)
{
  struct Case {
    INT16 Zone;
    const char16_t *Expected;
  } Cases[] = {
    {EFI_UNSPECIFIED_TIMEZONE, u"03/04/2021 05:06:07"}, {-330, u"03/04/2021 05:06:07 (GMT +5:30)"},
    {300, u"03/04/2021 05:06:07 (GMT -5:00)"},          {0, u"03/04/2021 05:06:07 (GMT +0:00)"},
    {1439, u"03/04/2021 05:06:07 (GMT -23:59)"},        {1440, u"03/04/2021 05:06:07 (Invalid Timezone)"},
    {-1440, u"03/04/2021 05:06:07 (Invalid Timezone)"},
  };
  for (const Case &Entry : Cases) {
    EFI_TIME Time = Make(2021, 3, 4, 5, 6, 7, Entry.Zone);
    CHAR16 Out[ZR_DISPLAY_TIME_CHARS];
    FormatDisplayTime(&Time, Out);
    EXPECT_EQ(Text(Out), Entry.Expected) << Entry.Zone;
  }
}

}  // namespace
