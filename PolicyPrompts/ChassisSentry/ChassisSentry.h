/** @file
  The pieces of the cover-removal policy driver.
**/

#ifndef CHASSIS_SENTRY_H_
#define CHASSIS_SENTRY_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Guid/ZrSetupVariables.h>
#include <Protocol/CoverInfoStore.h>
#include <Protocol/CoverSensor.h>
}

namespace Cover {

constexpr UINT32 kCoverRemovedCode = 0xF085800D;
constexpr UINT32 kCoverRemovedCredentialCode = 0xF085800E;
constexpr UINT32 kPostErrorLateNotice = 0x8000F302;

//
// Pure rules.
//

/// What one evaluation decides.
struct CoverDecision {
  UINT32 ReportCode;           ///< 0: nothing reported
  BOOLEAN CredentialRequired;  ///< sets the credential PCD
  BOOLEAN Downgraded;          ///< the policy fell back to "Notify user"
  BOOLEAN ClearTpm;
  BOOLEAN PolicyActive;  ///< policy on and cover intact
};

CoverDecision DecideCoverPolicy(UINT8 Policy, UINT8 Flags, BOOLEAN Intact, BOOLEAN CredentialsExist);

/// Applies a decision to the record; TRUE when the record changed.
BOOLEAN ApplyDecision(ZR_LIDGUARD_INFO &Record, const CoverDecision &Decision, BOOLEAN Intact);

/// Calendar time of seconds since 2000-01-01 00:00:00 (no zone, no DST).
EFI_TIME CalendarTime(UINT32 SecondsSince2000);

/// "0 times", or "MM/DD/YYYY hh:mm:ss, N time(s)" into a 39-character buffer.
VOID FormatCoverHistory(const ZR_LIDGUARD_INFO &Record, CHAR16 (&Text)[39]);

//
// The driver's layers.
//

ZR_COVER_INFO_STORE_PROTOCOL *Store();
BOOLEAN CredentialsExist();
EFI_STATUS StoreCoverRecord(const ZR_LIDGUARD_INFO &Record);
VOID EvaluateCoverPolicy(ZR_LIDGUARD_INFO &Record, ZR_COVER_SENSOR_PROTOCOL &Sensor, BOOLEAN *Changed);
VOID RegisterQuestionHandlers();

/// TRUE once SMM cleared the TPM in this boot.
extern BOOLEAN gTpmClearedThisBoot;

}  // namespace Cover

#endif
