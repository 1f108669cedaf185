/** @file
  Finds the board state in the shared memory of the ivshmem device at
  00:10.0 (BAR2, 64-bit prefetchable). PCI enumeration in DXE moves the BAR,
  so it is read on every access; before enumeration (PEI) the BAR is still
  unassigned and gets a fixed address in q35's free hole below the I/O APIC.

  Configuration access goes through ports 0xCF8/0xCFC with raw port I/O:
  IoLib would call the register filter again. The previous 0xCF8 value is
  put back and interrupts stay off meanwhile, so nobody's config cycle is
  torn.
**/

#include "SharedState.h"

#include <BoardModel/Bus.h>

namespace Zr::Board {

namespace {

constexpr UINT16 kConfigAddressPort = 0xCF8;
constexpr UINT16 kConfigDataPort = 0xCFC;
constexpr UINT32 kConfigEnable = 0x80000000;
constexpr UINT32 kModelsDevice = 0x10;     // bus 0, device 0x10, function 0
constexpr UINT32 kIvshmemId = 0x11101AF4;  // device 0x1110, vendor 0x1AF4
constexpr UINT32 kIdOffset = 0x00;
constexpr UINT32 kCommandOffset = 0x04;
constexpr UINT32 kBar2LowOffset = 0x18;
constexpr UINT32 kBar2HighOffset = 0x1C;
constexpr UINT16 kCommandMemorySpace = 0x0002;
constexpr UINT32 kBarFlagsMask = 0xF;
// Free on q35: above the 32-bit PCI window (ends 0xFC000000), below the I/O
// APIC (0xFEC00000), clear of the PCH private configuration window.
constexpr UINT32 kUnassignedBarAddress = 0xFE000000;
constexpr UINTN kInterruptFlag = 0x200;

UINT32 In32(UINT16 Port)
{
  UINT32 Value;
  __asm__ __volatile__("inl %w1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

VOID Out32(UINT16 Port, UINT32 Value)
{
  __asm__ __volatile__("outl %0, %w1" : : "a"(Value), "Nd"(Port));
}

VOID Out16(UINT16 Port, UINT16 Value)
{
  __asm__ __volatile__("outw %w0, %w1" : : "a"(Value), "Nd"(Port));
}

UINT32 ConfigAddress(UINT32 Offset)
{
  return kConfigEnable | (kModelsDevice << 11) | Offset;
}

UINT32 ConfigRead32(UINT32 Offset)
{
  Out32(kConfigAddressPort, ConfigAddress(Offset));
  return In32(kConfigDataPort);
}

VOID ConfigWrite32(UINT32 Offset, UINT32 Value)
{
  Out32(kConfigAddressPort, ConfigAddress(Offset));
  Out32(kConfigDataPort, Value);
}

VOID ConfigWrite16(UINT32 Offset, UINT16 Value)
{
  Out32(kConfigAddressPort, ConfigAddress(Offset & ~3u));
  Out16(static_cast<UINT16>(kConfigDataPort + (Offset & 2)), Value);
}

/// Interrupts off for one config sequence; restored as they were.
class InterruptsOff {
public:
  InterruptsOff() { __asm__ __volatile__("pushf\n\tpop %0\n\tcli" : "=r"(mFlags) : : "memory"); }
  ~InterruptsOff()
  {
    if ((mFlags & kInterruptFlag) != 0) {
      __asm__ __volatile__("sti" : : : "memory");
    }
  }
  InterruptsOff(const InterruptsOff &) = delete;
  InterruptsOff &operator=(const InterruptsOff &) = delete;

private:
  UINTN mFlags;
};

/// The shared memory's address; 0 when the device is not there.
UINT64 SharedMemoryAddress()
{
  InterruptsOff Quiet;
  UINT32 SavedAddress = In32(kConfigAddressPort);
  UINT64 Address = 0;
  if (ConfigRead32(kIdOffset) == kIvshmemId) {
    Address =
      (static_cast<UINT64>(ConfigRead32(kBar2HighOffset)) << 32) | (ConfigRead32(kBar2LowOffset) & ~kBarFlagsMask);
    if (Address == 0) {
      ConfigWrite32(kBar2LowOffset, kUnassignedBarAddress);
      ConfigWrite32(kBar2HighOffset, 0);
      Address = kUnassignedBarAddress;
    }
    // Only the command word: writing the status word back would clear its bits.
    UINT16 Command = static_cast<UINT16>(ConfigRead32(kCommandOffset));
    if ((Command & kCommandMemorySpace) == 0) {
      ConfigWrite16(kCommandOffset, static_cast<UINT16>(Command | kCommandMemorySpace));
    }
  }
  Out32(kConfigAddressPort, SavedAddress);
  return Address;
}

}  // namespace

BoardState *LocateSharedState()
{
  UINT64 Address = SharedMemoryAddress();
  // A 32-bit phase cannot reach memory above 4 GiB.
  if ((Address == 0) || (Address > static_cast<UINT64>(MAX_ADDRESS) - ZR_BOARD_FILE_SIZE + 1)) {
    return nullptr;
  }
  BoardState *State = reinterpret_cast<BoardState *>(static_cast<UINTN>(Address));
  return HasLayout(*State) ? State : nullptr;
}

}  // namespace Zr::Board
