/** @file
  The per-test fixture and its end-of-test checks.
**/

#include <FakeFirmware/Fixture.h>

#include <FakeFirmware/FileSystem.h>

#include <cstdio>
#include <gtest/gtest-spi.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zr::Host {

// Gives a test its own fake firmware and checks at the end that nothing was left behind. The two
// sweeps run a piece of code again and again, refusing a different allocation in each run: one
// stays in the test's process, the other forks a child for each run and gets the allocation count
// back through a pipe. Both switch the refusal off after a run, before they judge it by its leaks.
FirmwareTest::FirmwareTest() : mFirmware(std::make_unique<Firmware>()) {}

FirmwareTest::~FirmwareTest() = default;

// Runs while mFirmware still exists, which the destructor then ends. The checks do not stop at the
// first failure, so one run can report files, TPL and memory together.
void FirmwareTest::TearDown()
{
  EXPECT_EQ(Fw().Files().OpenFiles(), 0u) << "files left open";
  EXPECT_EQ(Fw().Tpl(), static_cast<EFI_TPL>(TPL_APPLICATION)) << "TPL left raised";
  std::string Leaks = Fw().DescribeLeaks();
  EXPECT_TRUE(Leaks.empty()) << "left allocated at the end of the test:\n" << Leaks;
}

// Refuses the first allocation, then the second, until a run ends before reaching the chosen one.
// If Body makes 3, runs 1 to 3 each lose one, and run 4 sees 3 < 4 and returns 3. Body must be
// repeatable, because its runs share one process.
UINT64 FirmwareTest::SweepAllocationFailures(const std::function<void()> &Body, const std::function<void()> &Cleanup)
{
  for (UINT64 Nth = 1;; Nth++) {
    UINTN Before = Fw().OutstandingAllocations();
    UINT64 Start = Fw().AllocationAttempts();
    Fw().FailAllocation(Nth);
    Body();
    UINT64 Made = Fw().AllocationAttempts() - Start;
    // Zero turns the refusal off, so Cleanup and the checks are not hit by it.
    Fw().FailAllocation(0);
    if (Made < Nth) {
      // No allocation was failed: the run was complete.
      if (Cleanup) {
        Cleanup();
      }
      EXPECT_EQ(Fw().OutstandingAllocations(), Before) << "the full run left allocations behind";
      return Made;
    }
    EXPECT_EQ(Fw().OutstandingAllocations(), Before)
      << "with allocation " << Nth << " failing, blocks were left behind:\n"
      << Fw().DescribeLeaks();
    if (::testing::Test::HasFailure()) {
      return Made;
    }
  }
}

// Runs the flow once and judges its status, leaks and open files. Nth 0 refuses nothing, which
// gives the complete run.
UINT64 FirmwareTest::RunRefusing(const AllocationFlow &Flow, UINT64 Nth)
{
  UINT64 Start = Fw().AllocationAttempts();
  UINTN OpenFiles = Fw().Files().OpenFiles();
  UINT64 RefusedBefore = Fw().AllocationsRefused();
  Fw().SpareAllocationsIn(Flow.Spared);
  Fw().FailAllocation(Nth);
  EFI_STATUS Status = EFI_SUCCESS;
  try {
    Status = Flow.Run();
  } catch (const std::exception &Stopped) {
    ADD_FAILURE() << Flow.Name << ": stopped by " << Stopped.what();
  }
  UINT64 Made = Fw().AllocationAttempts() - Start;
  Fw().FailAllocation(0);
  Fw().SpareAllocationsIn({});
  // Read from the counter, not concluded from Nth, since a run may end before it reaches that
  // allocation.
  BOOLEAN Refused = Fw().AllocationsRefused() != RefusedBefore;
  if (Flow.Check) {
    Flow.Check(Status, Refused);
  } else if (Refused) {
    EXPECT_TRUE(EFI_ERROR(Status)) << Flow.Name << " reported success with an allocation refused";
  } else {
    EXPECT_EQ(Status, EFI_SUCCESS) << Flow.Name;
  }
  // Blocks the flow may rightly keep, named by pointer or by the function that allocated them, are
  // gathered so that the leak check can excuse them.
  std::vector<const void *> Kept;
  if (Flow.Kept) {
    Kept = Flow.Kept();
  }
  for (const std::string &Function : Flow.KeptBy) {
    std::vector<const void *> Blocks = Fw().BlocksAllocatedIn(Start, Function);
    Kept.insert(Kept.end(), Blocks.begin(), Blocks.end());
  }
  std::string Leaks = Fw().DescribeLeaks(Start, Kept);
  EXPECT_TRUE(Leaks.empty()) << Flow.Name << " left blocks behind:\n" << Leaks;
  EXPECT_EQ(Fw().Files().OpenFiles(), OpenFiles) << Flow.Name << " left files open";
  return Made;
}

UINT64 FirmwareTest::SweepAllocationFailuresApart(const AllocationFlow &Flow)
{
  UINT64 Count = 0;
  // Run 0 refuses nothing and supplies Count; the runs after it refuse one allocation each. If run
  // 0 makes 3, four children are started in all.
  for (UINT64 Nth = 0; Nth <= Count; Nth++) {
    int Pipe[2];
    if (pipe(Pipe) != 0) {
      ADD_FAILURE() << "no pipe for the sweep";
      return Count;
    }
    // Text still buffered at the fork would be copied into the child and printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t Child = fork();
    if (Child == 0) {
      close(Pipe[0]);
      // The child's own failures, printed here: the parent sees only the exit code.
      ::testing::TestPartResultArray Failures;
      UINT64 Made = 0;
      {
        ::testing::ScopedFakeTestPartResultReporter Reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Failures);
        Made = RunRefusing(Flow, Nth);
      }
      BOOLEAN Failed = FALSE;
      for (int Index = 0; Index < Failures.size(); Index++) {
        const ::testing::TestPartResult &Part = Failures.GetTestPartResult(Index);
        if (Part.failed()) {
          Failed = TRUE;
          printf("%s:%d: Failure\n%s\n", (Part.file_name() != nullptr) ? Part.file_name() : "?", Part.line_number(),
                 Part.message());
        }
      }
      ssize_t Written = write(Pipe[1], &Made, sizeof(Made));
      fflush(stdout);
      fflush(stderr);
      // No destructors, no leak report of the sanitizer: the fake judged the run.
      _exit((Failed || (Written != sizeof(Made))) ? 1 : 0);
    }
    // With the parent's copy of the write end closed, the read below ends when a child dies
    // without writing, instead of blocking forever.
    close(Pipe[1]);
    UINT64 Made = 0;
    ssize_t Got = (Child > 0) ? read(Pipe[0], &Made, sizeof(Made)) : -1;
    close(Pipe[0]);
    int WaitStatus = 0;
    if ((Child < 0) || (waitpid(Child, &WaitStatus, 0) != Child)) {
      ADD_FAILURE() << Flow.Name << ": no child process for the sweep";
      return Count;
    }
    std::string Run =
      (Nth == 0) ? std::string("the whole run")
                 : "the run with allocation " + std::to_string(Nth) + " of " + std::to_string(Count) + " refused";
    BOOLEAN Failed = TRUE;
    // Tested first, because an exit code has meaning only for a child that ended normally. A short
    // read also counts as failure.
    if (WIFSIGNALED(WaitStatus)) {
      ADD_FAILURE() << Flow.Name << ": " << Run << " crashed with signal " << WTERMSIG(WaitStatus);
    } else if ((WEXITSTATUS(WaitStatus) != 0) || (Got != sizeof(Made))) {
      ADD_FAILURE() << Flow.Name << ": " << Run << " failed with exit code " << WEXITSTATUS(WaitStatus)
                    << " (its output is above)";
    } else {
      Failed = FALSE;
    }
    if (Failed) {
      // Stops at the first failing run. If that is run 0, Count is still 0.
      return Count;
    }
    if (Nth == 0) {
      Count = Made;
    }
  }
  return Count;
}

}  // namespace Zr::Host
