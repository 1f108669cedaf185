/** @file
  The per-test fixture and its end-of-test checks.
**/

#include <FakeFirmware/Fixture.h>

#include <FakeFirmware/FileSystem.h>

namespace Zr::Host {

FirmwareTest::FirmwareTest() : mFirmware(std::make_unique<Firmware>()) {}

FirmwareTest::~FirmwareTest() = default;

void FirmwareTest::TearDown()
{
  EXPECT_EQ(Fw().Files().OpenFiles(), 0u) << "files left open";
  EXPECT_EQ(Fw().Tpl(), static_cast<EFI_TPL>(TPL_APPLICATION)) << "TPL left raised";
  std::string Leaks = Fw().DescribeLeaks();
  EXPECT_TRUE(Leaks.empty()) << "left allocated at the end of the test:\n" << Leaks;
}

UINT64 FirmwareTest::SweepAllocationFailures(const std::function<void()> &Body, const std::function<void()> &Cleanup)
{
  for (UINT64 Nth = 1;; Nth++) {
    UINTN Before = Fw().OutstandingAllocations();
    UINT64 Start = Fw().AllocationAttempts();
    Fw().FailAllocation(Nth);
    Body();
    UINT64 Made = Fw().AllocationAttempts() - Start;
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

}  // namespace Zr::Host
