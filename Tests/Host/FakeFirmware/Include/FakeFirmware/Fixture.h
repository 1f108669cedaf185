/** @file
  The fixture of every host test: a fresh fake firmware per test, and the
  checks that make a test fail when product code leaves something behind
  (pool or pages, an open file, a raised TPL).
**/

#ifndef ZR_FAKE_FIRMWARE_FIXTURE_H_
#define ZR_FAKE_FIRMWARE_FIXTURE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FakeFirmware/Firmware.h>

namespace Zr::Host {

/// One flow of a module for SweepAllocationFailuresApart.
struct AllocationFlow {
  const char *Name;
  /// Runs the flow once. Arranging that allocates (pool for the flow) belongs
  /// in the fixture or before the sweep, not here.
  std::function<EFI_STATUS()> Run;
  /// Judges the outcome; Refused tells whether an allocation of the run was
  /// refused. When empty: an error then, success otherwise.
  std::function<void(EFI_STATUS Status, BOOLEAN Refused)> Check = nullptr;
  /// What the image deliberately keeps after the run (an installed protocol,
  /// a module global that lives as long as the image).
  std::function<std::vector<const void *>()> Kept = nullptr;
  /// Functions whose allocations the image keeps in globals of its own.
  std::vector<std::string> KeptBy = {};
  /// EDK II code the flow calls that uses its allocations unchecked
  /// (Firmware::SpareAllocationsIn): its allocations are not refused.
  std::vector<std::string> Spared = {};
};

class FirmwareTest : public ::testing::Test {
protected:
  FirmwareTest();
  ~FirmwareTest() override;
  void TearDown() override;

  Firmware &Fw() { return *mFirmware; }

  /// Runs Body once per allocation it makes, the Nth run with the Nth
  /// allocation failing, until a run completes without an injected failure;
  /// after each run nothing may be left allocated (Cleanup may release what
  /// a successful run hands to the caller). Returns the allocations of the
  /// full run.
  UINT64 SweepAllocationFailures(const std::function<void()> &Body, const std::function<void()> &Cleanup = nullptr);

  /// Runs Flow in a child process, first whole to count its allocations,
  /// then once per allocation with that one refused. Each child starts from
  /// this test's state as it is now, module globals included. A child that
  /// crashes, leaves a block it does not keep, or fails Check fails the
  /// test. Returns the allocations of the whole run.
  UINT64 SweepAllocationFailuresApart(const AllocationFlow &Flow);

private:
  UINT64 RunRefusing(const AllocationFlow &Flow, UINT64 Nth);

  std::unique_ptr<Firmware> mFirmware;
};

}  // namespace Zr::Host

#endif
