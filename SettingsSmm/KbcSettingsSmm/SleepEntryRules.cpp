/** @file
  The sleep-entry rules: wake sources, deep S3 and the radio lines.
**/

#include "SleepEntryRules.h"

namespace Kbc {

namespace {

/// Byte Index of a variable, or 0 when the variable was not read or is short.
UINT8 Byte(Zr::ByteView Variable, UINTN Index)
{
  return Variable.Holds(Index, 1) ? Variable[Index] : 0;
}

}  // namespace

VOID ApplySleepRules(const SleepInputs &In, SleepOutputs &Out)
{
  BOOLEAN S3 = In.SleepType == SleepS3;
  Out.Wb &= static_cast<UINT8>(~0x02);
  Out.Wc &= static_cast<UINT8>(~0x04);
  Out.Wd = static_cast<UINT8>((Out.Wd & ~0x80) | (In.ChipsetFlag ? 0x80 : 0));

  if (S3) {
    if (Byte(In.KbcPwrMgmt, 0) != 0) {
      Out.Wb |= 0x02;
    }
    BOOLEAN WwanWake =
      (Byte(In.PlatformSupport, 2) == 1) && (Byte(In.WirelessDevs, 3) == 1) && (Byte(In.WirelessDevs, 8) == 1);
    if (Byte(In.WirelessDevId, 20) == 2) {
      WwanWake = FALSE;
    }
    Out.Wa = static_cast<UINT8>((Out.Wa & ~0x20) | (WwanWake ? 0x20 : 0));
  } else if (Byte(In.KbcBootOptionConfig, 1) != 0) {
    Out.Wc |= 0x04;
  }

  Out.Wake = In.WakeAllowed && In.WlanWakeRequested;
  Out.Wa = static_cast<UINT8>((Out.Wa & ~0x10) | (Out.Wake ? 0x10 : 0));

  Out.SetPad18 = Byte(In.ConDevImplemented, 0) == 1;
  Out.Pad18 = (S3 && (Byte(In.BuiltinConDev, 3) == 1)) ? 1 : 0;

  if ((Byte(In.PlatformSupport, 5) == 1) && (Byte(In.WirelessDevs, 0) == 1) && (Byte(In.WirelessDevs, 10) == 1)) {
    Out.Wa |= 0x10;
    Out.Pad3 = 0;
  } else {
    Out.Pad3 = 1;
  }

  if ((Byte(In.ConDevSysInfo, 0) == 1) || (Byte(In.WirelessDevId, 37) == 1)) {
    if (S3) {
      Out.Wa |= 0x20;
    } else {
      Out.Wa &= static_cast<UINT8>(~0x04);
    }
  } else if (!S3) {
    Out.Wa |= 0x04;
  }

  Out.DeepS3Value = (Byte(In.DeepS3, 0) != 0) ? 0xFF : 0;
}

}  // namespace Kbc
