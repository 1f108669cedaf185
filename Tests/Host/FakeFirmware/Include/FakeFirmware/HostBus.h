/** @file
  The host IoLib's bus: every port and MMIO access of product code comes
  here. Devices of the test are asked first, in the order they were
  attached; then the board's device models when the host build has them.
  An access that no one claims reads as all-ones and is recorded.

  Every access is also logged (the first kLogLimit of a test) and counted,
  so a test can tell exactly which accesses a routine made.
**/

#ifndef ZR_FAKE_FIRMWARE_HOST_BUS_H_
#define ZR_FAKE_FIRMWARE_HOST_BUS_H_

#include <memory>
#include <vector>

#include <BoardModel/Bus.h>

namespace Zr::Board {
struct BoardState;
}

namespace Zr::Host {

using Zr::Board::Space;

struct BusAccess {
  Space Kind;
  BOOLEAN Write;
  UINT32 Width;
  UINT64 Address;
  UINT64 Value;  ///< Written, or read back.
  BOOLEAN Claimed;
};

class BusDevice {
public:
  virtual ~BusDevice() = default;
  /// TRUE when the device owns Address; Value receives Width bytes.
  virtual BOOLEAN Read(Space Kind, UINT64 Address, UINT32 Width, UINT64 *Value) = 0;
  virtual BOOLEAN Write(Space Kind, UINT64 Address, UINT32 Width, UINT64 Value) = 0;
};

class HostBus {
public:
  static constexpr UINTN kLogLimit = 1u << 18;

  HostBus();
  ~HostBus();

  /// The device stays the test's; detach it before it goes, or let the
  /// bus go first (it does at the end of the test).
  VOID Attach(BusDevice &Device);
  VOID Detach(BusDevice &Device);

  /// The board's device models, when the host build has them (else NULL).
  Zr::Board::BoardState *Board() const { return mBoard.get(); }
  /// Routes unclaimed accesses to the board models (on by default when present).
  VOID UseBoard(BOOLEAN Use) { mUseBoard = Use; }

  UINT64 Read(Space Kind, UINT64 Address, UINT32 Width);
  VOID Write(Space Kind, UINT64 Address, UINT32 Width, UINT64 Value);

  const std::vector<BusAccess> &Log() const { return mLog; }
  const std::vector<BusAccess> &Unclaimed() const { return mUnclaimed; }
  UINT64 Reads() const { return mReads; }
  UINT64 Writes() const { return mWrites; }
  /// Forgets the log and the counters, e.g. after a test's set-up.
  VOID ClearLog();

  /// Logged accesses that match; Width 0 matches any width.
  std::vector<BusAccess> Accesses(Space Kind, UINT64 Address, BOOLEAN Write, UINT32 Width = 0) const;

private:
  VOID Record(const BusAccess &Access);

  std::vector<BusDevice *> mDevices;
  std::unique_ptr<Zr::Board::BoardState, void (*)(Zr::Board::BoardState *)> mBoard;
  BOOLEAN mUseBoard = TRUE;
  std::vector<BusAccess> mLog;
  std::vector<BusAccess> mUnclaimed;
  UINT64 mReads = 0;
  UINT64 mWrites = 0;
};

}  // namespace Zr::Host

#endif
