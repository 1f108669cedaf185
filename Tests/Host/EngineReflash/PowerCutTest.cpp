/** @file
  Power cuts in an ME update and what follows it: the power goes at each
  persistent write in turn, of the update, of the promotion at the next
  boot and of the restore that a cut update calls for. After each cut the
  machine boots on until it settles; it must end with a working ME and an
  authentic known-good image of the firmware the ME runs.
**/

#include "MeMachine.h"

// The driver's string package; the notices find no dialog service here.
extern "C" {
unsigned char EngineReflashStrings[] = {4, 0, 0, 0};
}
EFI_DXE_SERVICES *gDS = nullptr;

namespace {

using namespace MeMachine;
using PowerCutTest = MeMachineTest;

TEST_F(PowerCutTest, EveryCutEndsWithAWorkingMeAndItsKnownGoodImage)
{
  // Without a cut: the update, then its promotion at the next boot.
  Zr::Host::FakeVolume &Uncut = NewMachine();
  ASSERT_EQ(Settle(Uncut), 3u);
  ASSERT_EQ(Board().Me.FullUpdates, 1u);
  MeImage::MeVersion Version = {};
  ASSERT_TRUE(KnownGood(&Version));
  EXPECT_EQ(Version.Build, kNew.Build);
  EXPECT_FALSE(Uncut.Exists(u"\\EFI\\ZR\\DEVFW\\MePending.BIN"));
  const UINTN Writes = mWrites;
  ASSERT_GE(Writes, 8u);  // states, firmware blocks, the pending file, the promotion's files

  // Each write of the update and of the promotion in turn; after a cut the
  // power goes once more at each of the next writes in turn, which reaches
  // the writes of the restore that the cut calls for.
  for (UINTN Cut = 1; Cut <= Writes; Cut++) {
    for (UINTN Second = 0; Second <= 12; Second++) {
      SCOPED_TRACE(testing::Message() << "power cut at write " << Cut << ", again " << Second << " writes later");
      Zr::Host::FakeVolume &Disk = NewMachine();
      mCutAt = Cut;
      mSecondCut = Second;
      UINTN Boots = Settle(Disk);
      std::string Writes;
      for (const std::string &Entry : mLog) {
        Writes += "\n  " + Entry;
      }
      SCOPED_TRACE("writes:" + Writes);
      ASSERT_NE(Boots, 0u) << "the machine never settles";
      // A working ME that runs the old or the new firmware ...
      const Zr::Board::MeState &Me = Board().Me;
      EXPECT_EQ(Me.CurrentState, 5);
      EXPECT_TRUE((Me.Ftpr[3] == kRunning.Build) || (Me.Ftpr[3] == kNew.Build)) << Me.Ftpr[3];
      // ... and an authentic known-good image of exactly that firmware.
      ASSERT_TRUE(KnownGood(&Version));
      EXPECT_EQ(Version.Build, Me.Ftpr[3]);
    }
  }
}

}  // namespace
