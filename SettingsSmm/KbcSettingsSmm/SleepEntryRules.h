/** @file
  What the EC and the radio lines are told at sleep entry, from the setup
  choices alone.
**/

#ifndef SLEEP_ENTRY_RULES_H_
#define SLEEP_ENTRY_RULES_H_

#include <Zr/Cxx.h>

namespace Kbc {

constexpr UINT8 SleepS3 = 22;
constexpr UINT8 SleepS4S5 = 23;

/// EC registers read, changed and written back at sleep entry.
enum SleepRegister : UINT8 {
  RegWa = 0xEA,
  RegWb = 0xEC,
  RegWc = 0x78,
  RegWd = 0xE5,
  RegDeepS3A = 0xF1,
  RegDeepS3B = 0xF2
};

/// The variables as read (empty views when unread or too short) and the platform facts.
struct SleepInputs {
  UINT8 SleepType;
  Zr::ByteView PlatformSupport;
  Zr::ByteView WirelessDevs;
  Zr::ByteView DeepS3;
  Zr::ByteView WirelessDevId;
  Zr::ByteView KbcPwrMgmt;
  Zr::ByteView KbcBootOptionConfig;
  Zr::ByteView ConDevImplemented;
  Zr::ByteView BuiltinConDev;
  Zr::ByteView ConDevSysInfo;
  BOOLEAN ChipsetFlag;        ///< chipset area byte 0x18 is 1
  BOOLEAN WakeAllowed;        ///< the S3/S4 handler allowed wake by WLAN
  BOOLEAN WlanWakeRequested;  ///< platform data area byte 202 is 1
};

struct SleepOutputs {
  UINT8 Wa, Wb, Wc, Wd;  ///< start as the values read
  BOOLEAN Wake;
  BOOLEAN SetPad18;  ///< drive group 1 pad 18
  UINT8 Pad18;
  UINT8 Pad3;         ///< group 1 pad 3
  UINT8 DeepS3Value;  ///< for 0xF1 and 0xF2
};

/// Applies the sleep-entry rules to Out, whose W values hold the registers as read.
VOID ApplySleepRules(const SleepInputs &In, SleepOutputs &Out);

}  // namespace Kbc

#endif
