/** @file
  One run as the user sees it: the start prompt of an automatic run, the
  steps, the network switched on and off, the result record and box, and
  the warm reset that ends an automatic run.
**/

#include "DiagFixture.h"

extern "C" {
#include <Protocol/NetworkStack.h>
}

namespace {

using DiagTest::DiagnosticsTest;
using DiagTest::FakeClient;

struct FakeStack {
  static inline UINTN Starts = 0;
  static inline UINTN Stops = 0;
  static EFI_STATUS EFIAPI Start() { return (++Starts, EFI_SUCCESS); }
  static EFI_STATUS EFIAPI Stop() { return (++Stops, EFI_SUCCESS); }
  ZR_NETWORK_STACK_PROTOCOL Protocol = {Start, Stop};
  FakeStack() { Starts = Stops = 0; }
};

EFI_STATUS EFIAPI NetworkText(EFI_STATUS, CHAR16 **Text)
{
  *Text = static_cast<CHAR16 *>(AllocateCopyPool(sizeof(u"No network interface."), u"No network interface."));
  return EFI_SUCCESS;
}

class RunTest : public DiagnosticsTest {
protected:
  RunTest()
  {
    Fw().Platform().InstallDialogService();
    Fw().Install(gZrNetworkStackProtocolGuid, &mStack.Protocol);
    mClient.Protocol.GetNetworkErrorText = NetworkText;
    Fw().Install(gZrNetworkClientProtocolGuid, &mClient.Protocol);
    StoreSettings(Settings(u"ftp://h/logs"));
  }
  static EFI_STATUS Run()
  {
    ZR_QUESTION_CALLBACK_BLOCK Block = {};
    Block.QuestionId = Diag::kQuestionRunNow;
    return Diag::RunRemoteDiagnostics(&Block);
  }
  std::tuple<UINT64, UINT64, std::u16string> StoredResult()
  {
    auto Stored = Fw().Variable(u"ZrRemoteDiagnosticsLastExecutionData", gZrSetupVariableGuid);
    EXPECT_TRUE(Stored.has_value());
    if (!Stored || (Stored->Data.size() != sizeof(ZR_REMOTE_DIAGNOSTICS_RESULT))) {
      return {};
    }
    ZR_REMOTE_DIAGNOSTICS_RESULT Record;
    CopyMem(&Record, Stored->Data.data(), sizeof(Record));
    return {Record.Status, Record.Time, Zr::Host::Text(Record.Text, 129)};
  }
  FakeStack mStack;
  FakeClient mClient;
};

TEST_F(RunTest, ManualRunWithoutAnInterfaceRecordsTheNetworkCode)
{
  Fw().Platform().Answer({EFI_SUCCESS, ZR_BUTTON_OK});
  EXPECT_EQ(Run(), EFI_SUCCESS);
  auto &Calls = Fw().Platform().DialogCalls();
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Member, "ShowDialog");
  EXPECT_EQ(Calls[0].Lines,
            (std::vector<std::u16string>{u"Step 1/4 - Configuring the network", u"This may take a few minutes"}));
  EXPECT_EQ(Calls[1].Member, "ShowChoiceBox");
  EXPECT_EQ(Calls[1].Title, u"Remote Pellorin Execution");
  EXPECT_EQ(Calls[1].Lines[0], u"Status of last attempt to execute: No network interface.");
  EXPECT_EQ(Calls[1].TimerFlag, 0) << "manual runs show their boxes without a timer";
  EXPECT_EQ(FakeStack::Starts, 1u);
  EXPECT_EQ(FakeStack::Stops, 1u);
  auto [Status, Time, Text] = StoredResult();
  EXPECT_EQ(Status, 0xC00000000001010FULL);
  EXPECT_EQ(Time, NowSeconds());
  EXPECT_EQ(Text, u"Executed on: 03/04/2026 05:00:00");
}

TEST_F(RunTest, AutomaticRunCancelledAtItsPromptStillRecordsAndResetsWarm)
{
  Diag::gAutomaticMode = TRUE;
  Diag::gMessageTimeout = 5;
  Fw().Platform().Answer({EFI_ABORTED, MAX_UINT64});  // ESC at the prompt
  Fw().Platform().Answer({EFI_TIMEOUT, ZR_BUTTON_OK});
  try {
    Run();
    ADD_FAILURE() << "an automatic run ends with a reset";
  } catch (const Zr::Host::ResetRequested &Reset) {
    EXPECT_EQ(Reset.Type, EfiResetWarm);
  }
  auto &Calls = Fw().Platform().DialogCalls();
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Lines[0], u"Remote Pellorin will be executed in few seconds.");
  EXPECT_EQ(Calls[0].TimerFlag, 1);
  EXPECT_EQ(Calls[0].Timeout, 5);
  EXPECT_EQ(Calls[1].Lines[0], u"Status of last attempt to execute: The operation was cancelled by the user.");
  EXPECT_EQ(FakeStack::Starts, 0u) << "nothing is started after a cancel";
  EXPECT_EQ(std::get<0>(StoredResult()), ZR_DIAG_STATUS_CANCELLED);
  EXPECT_FALSE(Diag::gAutomaticMode);
  EXPECT_EQ(Diag::gMessageTimeout, 0);
}

TEST_F(RunTest, RunWithoutItsProgressBoxIsNotRecordedAsSuccess)
{
  Fw().Fail({"Dialog.ShowDialog", EFI_OUT_OF_RESOURCES});
  Fw().Platform().Answer({EFI_SUCCESS, ZR_BUTTON_OK});
  EXPECT_EQ(Run(), EFI_SUCCESS);
  EXPECT_EQ(FakeStack::Starts, 0u) << "nothing runs without its box";
  EXPECT_EQ(std::get<0>(StoredResult()), static_cast<UINT64>(EFI_OUT_OF_RESOURCES));
  EXPECT_EQ(Fw().Platform().DialogCalls().back().Lines[0], u"Status of last attempt to execute: ZR Internal Error.");
}

TEST_F(RunTest, ResultTextsOfEachFamily)
{
  struct Case {
    UINT64 Status;
    const char16_t *Text;
  } Cases[] = {
    {0, u"Status of last attempt to execute: Success"},
    {EFI_NOT_FOUND, u"Status of last attempt to execute: ZR Internal Error."},
    {0xC300000000000001ULL, u"Status of last attempt to execute: ZR Internal Error."},
    {ZR_DIAG_STATUS_BAD_DOWNLOAD_URL, u"Status of last attempt to execute: Invalid download URL."},
    {0xC00000000001010FULL, u"Status of last attempt to execute: No network interface."},
  };
  for (const Case &Entry : Cases) {
    CHAR16 *Text = Diag::FormatResultText(static_cast<EFI_STATUS>(Entry.Status));
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(Zr::Host::Text(Text), Entry.Text);
    FreePool(Text);
  }
}

TEST_F(RunTest, EveryAllocationOfARunRefusedInTurn)
{
  // Dialog answers for every child: the prompt of the automatic run, then the result box.
  for (int Box = 0; Box < 2; Box++) {
    Fw().Platform().Answer({EFI_SUCCESS, ZR_BUTTON_OK});
  }
  // A run that reports success has recorded its result; the automatic one ends in a warm reset either way.
  auto Recorded = [this](EFI_STATUS Status, BOOLEAN) {
    if (!EFI_ERROR(Status)) {
      EXPECT_TRUE(Fw().Variable(u"ZrRemoteDiagnosticsLastExecutionData", gZrSetupVariableGuid).has_value());
    }
  };
  const Zr::Host::AllocationFlow Flows[] = {
    {"manual run", [] { return Run(); }, Recorded},
    {"automatic run",
     [] {
       Diag::gAutomaticMode = TRUE;
       try {
         Run();
       } catch (const Zr::Host::ResetRequested &Reset) {
         return (Reset.Type == EfiResetWarm) ? EFI_SUCCESS : EFI_PROTOCOL_ERROR;
       }
       return EFI_NOT_STARTED;  // no reset
     },
     Recorded},
  };
  for (const auto &Flow : Flows) {
    EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u) << Flow.Name;
  }
}

}  // namespace
