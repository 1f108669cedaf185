/** @file
  The cover policy's decisions and its history line.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>

#include "ChassisSentry.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Cover;

class CoverRulesTest : public FirmwareTest {};

struct PolicyCase {
  const char *Name;
  UINT8 Policy;
  UINT8 Flags;
  BOOLEAN Intact;
  BOOLEAN Credentials;
  UINT32 Report;
  BOOLEAN CredentialRequired;
  BOOLEAN Downgraded;
  BOOLEAN Active;
};

TEST_F(CoverRulesTest, PolicyFlagsAndSensorDecideTheReport)
{
  // clang-format off
  const PolicyCase Cases[] = {
    {"off, cover intact",                0, 0,    TRUE,  FALSE, 0,          FALSE, FALSE, FALSE},
    {"notify, intact",                   1, 0,    TRUE,  FALSE, 0,          FALSE, FALSE, TRUE},
    {"notify, removed",                  1, 0,    FALSE, FALSE, 0xF085800D, FALSE, FALSE, FALSE},
    {"notice flag on an off policy",     0, 0x01, TRUE,  FALSE, 0xF085800D, FALSE, FALSE, FALSE},
    {"password, removed, credentials",   2, 0,    FALSE, TRUE,  0xF085800E, TRUE,  FALSE, FALSE},
    {"credential, intact, credentials",  3, 0,    TRUE,  TRUE,  0,          FALSE, FALSE, TRUE},
    {"password, removed, none",          2, 0,    FALSE, FALSE, 0xF085800D, FALSE, TRUE,  FALSE},
    {"password, intact, none",           2, 0,    TRUE,  FALSE, 0,          FALSE, TRUE,  TRUE},
    {"treated as removed, credentials",  0, 0x10, TRUE,  TRUE,  0xF085800E, TRUE,  FALSE, FALSE},
  };
  // clang-format on
  for (const PolicyCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    CoverDecision D = DecideCoverPolicy(C.Policy, C.Flags, C.Intact, C.Credentials);
    EXPECT_EQ(D.ReportCode, C.Report);
    EXPECT_EQ(D.CredentialRequired, C.CredentialRequired);
    EXPECT_EQ(D.Downgraded, C.Downgraded);
    EXPECT_EQ(D.PolicyActive, C.Active);
  }
  EXPECT_TRUE(DecideCoverPolicy(1, 0x08, TRUE, FALSE).ClearTpm);
}

TEST_F(CoverRulesTest, DowngradedPolicyIsStored)
{
  ZR_LIDGUARD_INFO Record = {};
  Record.SensorState = 1;
  Record.Policy = 2;
  CoverDecision D = DecideCoverPolicy(Record.Policy, 0, FALSE, FALSE);
  EXPECT_TRUE(ApplyDecision(Record, D, FALSE));
  EXPECT_EQ(Record.Policy, 1);
  EXPECT_EQ(Record.SensorState, 1) << "a removal with the policy on stays latched";
}

TEST_F(CoverRulesTest, SensorStateFollowsTheCover)
{
  ZR_LIDGUARD_INFO Record = {};
  Record.Policy = 1;
  EXPECT_TRUE(ApplyDecision(Record, DecideCoverPolicy(1, 0, TRUE, FALSE), TRUE));
  EXPECT_EQ(Record.SensorState, 1);
  EXPECT_FALSE(ApplyDecision(Record, DecideCoverPolicy(1, 0, TRUE, FALSE), TRUE)) << "nothing new";
  Record.Policy = 0;
  EXPECT_TRUE(ApplyDecision(Record, DecideCoverPolicy(0, 0, FALSE, FALSE), FALSE));
  EXPECT_EQ(Record.SensorState, 0);
}

std::u16string History(UINT32 Count, UINT32 Time)
{
  ZR_LIDGUARD_INFO Record = {};
  Record.RemovalCount = Count;
  Record.LastRemovalTime = Time;
  CHAR16 Text[39] = {};
  FormatCoverHistory(Record, Text);
  return reinterpret_cast<const char16_t *>(Text);
}

TEST_F(CoverRulesTest, HistoryLine)
{
  EXPECT_EQ(History(0, 12345), u"0 times");
  EXPECT_EQ(History(1, 0), u"00/00/0000 00:00:00, 1 time");
  // 2024-02-29 13:14:15 is 762527655 seconds after 2000-01-01.
  EXPECT_EQ(History(2, 762527655), u"02/29/2024 13:14:15, 2 times");
  EXPECT_EQ(History(4000000000u, 0xFFFFFFFF), u"02/07/2136 06:28:15, 4000000000 times") << "the longest line fits";
}

TEST_F(CoverRulesTest, CalendarCountsLeapYears)
{
  EFI_TIME Start = CalendarTime(0);
  EXPECT_EQ(Start.Year, 2000);
  EXPECT_EQ(Start.Month, 1);
  EXPECT_EQ(Start.Day, 1);
  EFI_TIME EndOf2000 = CalendarTime(366u * 86400 - 1);
  EXPECT_EQ(EndOf2000.Year, 2000);
  EXPECT_EQ(EndOf2000.Month, 12);
  EXPECT_EQ(EndOf2000.Day, 31);
  EXPECT_EQ(EndOf2000.Second, 59);
  EFI_TIME Latest = CalendarTime(0xFFFFFFFF);
  EXPECT_EQ(Latest.Year, 2136);
  EXPECT_EQ(Latest.Month, 2);
  EXPECT_EQ(Latest.Day, 7);
}

}  // namespace
