/** @file
  The cover policy's decisions and the history text, without hardware.
**/

#include "ChassisSentry.h"

extern "C" {
#include <Library/PrintLib.h>
#include <Library/ZrTimeLib.h>
}

namespace Cover {
namespace {

/// The cover store counts seconds from 2000-01-01 00:00:00 UTC.
constexpr UINT64 kSecondsFrom1970To2000 = 946684800;

BOOLEAN IsAdministratorPolicy(UINT8 Policy)
{
  return (Policy == ZR_COVER_POLICY_ADMIN_PASSWORD) || (Policy == ZR_COVER_POLICY_ADMIN_CREDENTIAL);
}

}  // namespace

CoverDecision DecideCoverPolicy(UINT8 Policy, UINT8 Flags, BOOLEAN Intact, BOOLEAN CredentialsExist)
{
  CoverDecision Decision = {};
  BOOLEAN Removed = ((Flags & ZR_COVER_FLAG_TREAT_AS_REMOVED) != 0) || !Intact;
  UINT8 Effective = Policy;
  if (((Policy == ZR_COVER_POLICY_NOTIFY) && !Intact) || ((Flags & ZR_COVER_FLAG_REPORT_NOTICE) != 0)) {
    Decision.ReportCode = kCoverRemovedCode;
  } else if (IsAdministratorPolicy(Policy) || ((Flags & ZR_COVER_FLAG_TREAT_AS_REMOVED) != 0)) {
    if (CredentialsExist) {
      if (Removed) {
        Decision.ReportCode = kCoverRemovedCredentialCode;
        Decision.CredentialRequired = TRUE;
      }
    } else {
      Effective = ZR_COVER_POLICY_NOTIFY;
      Decision.Downgraded = TRUE;
      if (Removed) {
        Decision.ReportCode = kCoverRemovedCode;
      }
    }
  }
  Decision.ClearTpm = (Flags & ZR_COVER_FLAG_CLEAR_TPM) != 0;
  Decision.PolicyActive = (Effective != ZR_COVER_POLICY_DISABLED) && Intact;
  return Decision;
}

BOOLEAN ApplyDecision(ZR_LIDGUARD_INFO &Record, const CoverDecision &Decision, BOOLEAN Intact)
{
  BOOLEAN Changed = FALSE;
  if (Decision.Downgraded) {
    Record.Policy = ZR_COVER_POLICY_NOTIFY;
    Changed = TRUE;  // the lowered policy is stored
  }
  if ((Intact && ((Record.SensorState == 0) || Decision.Downgraded)) ||
      (!Intact && (Record.SensorState != 0) && (Record.Policy == ZR_COVER_POLICY_DISABLED))) {
    Record.SensorState = Intact ? 1 : 0;
    Changed = TRUE;
  }
  return Changed;
}

EFI_TIME CalendarTime(UINT32 SecondsSince2000)
{
  EFI_TIME Time = {};
  SecondsToEfiTime(kSecondsFrom1970To2000 + SecondsSince2000, &Time, EFI_UNSPECIFIED_TIMEZONE);
  return Time;
}

VOID FormatCoverHistory(const ZR_LIDGUARD_INFO &Record, CHAR16 (&Text)[39])
{
  if (Record.RemovalCount == 0) {
    UnicodeSPrint(Text, sizeof(Text), u"0 times"_c16);
    return;
  }
  // A count without a time shows an all-zero date.
  EFI_TIME Time = (Record.LastRemovalTime != 0) ? CalendarTime(Record.LastRemovalTime) : EFI_TIME{};
  UnicodeSPrint(Text, sizeof(Text), u"%02d/%02d/%04d %02d:%02d:%02d, %u time%s"_c16, Time.Month, Time.Day, Time.Year,
                Time.Hour, Time.Minute, Time.Second, Record.RemovalCount,
                (Record.RemovalCount > 1) ? u"s"_c16 : u""_c16);
}

}  // namespace Cover
