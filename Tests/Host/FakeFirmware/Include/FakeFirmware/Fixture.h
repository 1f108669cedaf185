/** @file
  The fixture of every host test: a fresh fake firmware per test, and the
  checks that make a test fail when product code leaves something behind
  (pool or pages, an open file, a raised TPL).
**/

#ifndef ZR_FAKE_FIRMWARE_FIXTURE_H_
#define ZR_FAKE_FIRMWARE_FIXTURE_H_

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <FakeFirmware/Firmware.h>

namespace Zr::Host {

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

private:
  std::unique_ptr<Firmware> mFirmware;
};

}  // namespace Zr::Host

#endif
