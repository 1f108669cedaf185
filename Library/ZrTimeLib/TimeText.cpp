/** @file
  The printed forms of a time.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/ZrTimeLib.h>
}

extern "C" CHAR8 *EFIAPI FormatIsoTimeStamp(CONST EFI_TIME *Time)
{
  if (Time == nullptr) {
    return nullptr;
  }
  // Through seconds and back: out-of-range fields come out normalised.
  EFI_TIME Clock = *Time;
  SecondsToEfiTime(EfiTimeToSeconds(Time), &Clock, Time->TimeZone);
  CHAR8 *Stamp = static_cast<CHAR8 *>(AllocateZeroPool(ZR_ISO_STAMP_SIZE));
  if (Stamp == nullptr) {
    return nullptr;
  }
  // The fields are the clock's: "Z" is printed whatever the time zone.
  AsciiSPrint(Stamp, ZR_ISO_STAMP_SIZE, "%04d-%02d-%02dT%02d%02d%02dZ", Clock.Year, Clock.Month, Clock.Day, Clock.Hour,
              Clock.Minute, Clock.Second);
  return Stamp;
}

extern "C" VOID EFIAPI FormatDisplayTime(CONST EFI_TIME *Time, CHAR16 *Out)
{
  if ((Time == nullptr) || (Out == nullptr)) {
    return;
  }
  constexpr UINTN kSize = ZR_DISPLAY_TIME_CHARS * sizeof(CHAR16);
  const INT32 Zone = Time->TimeZone;
  if (Zone == EFI_UNSPECIFIED_TIMEZONE) {
    UnicodeSPrint(Out, kSize, u"%02d/%02d/%04d %02d:%02d:%02d"_c16, Time->Month, Time->Day, Time->Year, Time->Hour,
                  Time->Minute, Time->Second);
  } else if ((Zone >= -1439) && (Zone <= 1439)) {
    // TimeZone counts minutes west of GMT; the display says hours east.
    const INT32 Hours = -Zone / 60;
    const INT32 Minutes = ((Zone < 0) ? -Zone : Zone) % 60;
    UnicodeSPrint(Out, kSize, u"%02d/%02d/%04d %02d:%02d:%02d (GMT %+02d:%02d)"_c16, Time->Month, Time->Day, Time->Year,
                  Time->Hour, Time->Minute, Time->Second, Hours, Minutes);
  } else {
    UnicodeSPrint(Out, kSize, u"%02d/%02d/%04d %02d:%02d:%02d (Invalid Timezone)"_c16, Time->Month, Time->Day,
                  Time->Year, Time->Hour, Time->Minute, Time->Second);
  }
}
