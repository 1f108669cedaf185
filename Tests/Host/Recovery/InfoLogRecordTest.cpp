/** @file
  Edits of OsRecoveryInfoLog never reach past the stored variable.
**/

#include <gtest/gtest.h>

#include <vector>

#include "InfoLogRecord.h"

namespace {

using namespace Recovery;

TEST(InfoLogRecord, ShortRecordIsEditedInAPaddedCopyAndKeepsItsSize)
{
  // 10 bytes: Count and the first manifest pair, and a byte of the second.
  std::vector<UINT8> Stored(10, 0xAA);
  const LoggedManifest Kept[] = {{7, 3}, {5, 1}};
  EditInfoLog(Zr::MutableByteView(Stored.data(), Stored.size()), [&](ZR_OS_RECOVERY_INFO_LOG &Record) {
    SetManifestList(Record, Zr::Span<CONST LoggedManifest>(Kept, 2));
    Record.FailureStage = ZR_RECOVERY_STAGE_COPY_FILES;  // lies beyond the stored bytes
    Record.EmbeddedDeviceUpdated = 1;
  });
  const std::vector<UINT8> Expected = {2, 7, 0, 3, 0, 0, 0, 5, 0, 1};
  EXPECT_EQ(Stored, Expected);
}

TEST(InfoLogRecord, FullRecordKeepsWhatTheEditDoesNotTouch)
{
  std::vector<UINT8> Stored(sizeof(ZR_OS_RECOVERY_INFO_LOG) + 4, 0x11);
  EditInfoLog(Zr::MutableByteView(Stored.data(), Stored.size()),
              [](ZR_OS_RECOVERY_INFO_LOG &Record) { Record.FailureStage = ZR_RECOVERY_STAGE_PUBLISH; });
  for (size_t Index = 0; Index < Stored.size(); Index++) {
    UINT8 Want = ((Index >= 44) && (Index < 48)) ? ((Index == 44) ? 4 : 0) : 0x11;
    EXPECT_EQ(Stored[Index], Want) << "byte " << Index;
  }
}

TEST(InfoLogRecord, AtMostFourManifestsAreListed)
{
  ZR_OS_RECOVERY_INFO_LOG Record = {};
  const LoggedManifest Kept[] = {{9, 0}, {8, 1}, {7, 3}, {6, 0}, {5, 1}};
  SetManifestList(Record, Zr::Span<CONST LoggedManifest>(Kept, 5));
  UINT16 LastVersion = Record.Manifest[3].AgentVersion;
  UINT32 LastSource = Record.Manifest[3].Source;
  EXPECT_EQ(Record.Count, 4);
  EXPECT_EQ(LastVersion, 6);
  EXPECT_EQ(LastSource, 0u);
}

}  // namespace
