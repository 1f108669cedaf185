/** @file
  The host IoLib over the bus: port and MMIO primitives of product code go
  to the test's devices, then to the board's models, else read all-ones.
  IoLib's compound operations (IoOr8, MmioAndThenOr16, buffers, ...) come
  from EDK II itself and land here through these primitives.
**/

#include "Services.h"

#include <FakeFirmware/HostBus.h>

#if ZR_HOST_HAVE_BOARD_MODEL
#include <BoardModel/BoardState.h>
#endif

extern "C" {
#include <Library/IoLib.h>
}

namespace Zr::Host {
namespace {

UINT64 AllOnes(UINT32 Width)
{
  return (Width >= 8) ? MAX_UINT64 : ((1ull << (8 * Width)) - 1);
}

#if ZR_HOST_HAVE_BOARD_MODEL
Zr::Board::BoardState *NewBoard()
{
  auto *State = new Zr::Board::BoardState();
  Zr::Board::Reset(*State);
  return State;
}

void DeleteBoard(Zr::Board::BoardState *State)
{
  delete State;
}
#else
Zr::Board::BoardState *NewBoard()
{
  return nullptr;
}

void DeleteBoard(Zr::Board::BoardState *) {}
#endif

}  // namespace

HostBus::HostBus() : mBoard(NewBoard(), DeleteBoard)
{
  mLog.reserve(1024);
}

HostBus::~HostBus() = default;

VOID HostBus::Attach(BusDevice &Device)
{
  mDevices.push_back(&Device);
}

VOID HostBus::Detach(BusDevice &Device)
{
  std::erase(mDevices, &Device);
}

VOID HostBus::Record(const BusAccess &Access)
{
  if (mLog.size() < kLogLimit) {
    mLog.push_back(Access);
  }
  if (!Access.Claimed && (mUnclaimed.size() < kLogLimit)) {
    mUnclaimed.push_back(Access);
  }
}

UINT64 HostBus::Read(Space Kind, UINT64 Address, UINT32 Width)
{
  mReads++;
  UINT64 Value = 0;
  BOOLEAN Claimed = FALSE;
  for (BusDevice *Device : mDevices) {
    if (Device->Read(Kind, Address, Width, &Value)) {
      Claimed = TRUE;
      break;
    }
  }
#if ZR_HOST_HAVE_BOARD_MODEL
  if (!Claimed && mUseBoard && mBoard) {
    Claimed = Zr::Board::Read(*mBoard, Kind, Address, Width, &Value);
  }
#endif
  if (!Claimed) {
    Value = AllOnes(Width);
  }
  Value &= AllOnes(Width);
  Record({Kind, FALSE, Width, Address, Value, Claimed});
  return Value;
}

VOID HostBus::Write(Space Kind, UINT64 Address, UINT32 Width, UINT64 Value)
{
  mWrites++;
  Value &= AllOnes(Width);
  BOOLEAN Claimed = FALSE;
  for (BusDevice *Device : mDevices) {
    if (Device->Write(Kind, Address, Width, Value)) {
      Claimed = TRUE;
      break;
    }
  }
#if ZR_HOST_HAVE_BOARD_MODEL
  if (!Claimed && mUseBoard && mBoard) {
    Claimed = Zr::Board::Write(*mBoard, Kind, Address, Width, Value);
  }
#endif
  Record({Kind, TRUE, Width, Address, Value, Claimed});
}

VOID HostBus::ClearLog()
{
  mLog.clear();
  mUnclaimed.clear();
  mReads = 0;
  mWrites = 0;
}

std::vector<BusAccess> HostBus::Accesses(Space Kind, UINT64 Address, BOOLEAN Write, UINT32 Width) const
{
  std::vector<BusAccess> Found;
  for (const BusAccess &Access : mLog) {
    if ((Access.Kind == Kind) && (Access.Address == Address) && (Access.Write == Write) &&
        ((Width == 0) || (Access.Width == Width))) {
      Found.push_back(Access);
    }
  }
  return Found;
}

}  // namespace Zr::Host

using Zr::Host::Fw;
using Zr::Host::Space;

namespace {

template <typename T>
T BusRead(Space Kind, UINTN Address)
{
  return static_cast<T>(Fw().Bus().Read(Kind, Address, sizeof(T)));
}

template <typename T>
T BusWrite(Space Kind, UINTN Address, T Value)
{
  Fw().Bus().Write(Kind, Address, sizeof(T), Value);
  return Value;
}

template <typename T>
VOID ReadFifo(UINTN Port, UINTN Count, VOID *Buffer)
{
  auto *Out = static_cast<T *>(Buffer);
  for (UINTN Index = 0; Index < Count; Index++) {
    Out[Index] = BusRead<T>(Space::Io, Port);
  }
}

template <typename T>
VOID WriteFifo(UINTN Port, UINTN Count, VOID *Buffer)
{
  const auto *In = static_cast<const T *>(Buffer);
  for (UINTN Index = 0; Index < Count; Index++) {
    BusWrite<T>(Space::Io, Port, In[Index]);
  }
}

}  // namespace

extern "C" {

UINT8 EFIAPI IoRead8(UINTN Port)
{
  return BusRead<UINT8>(Space::Io, Port);
}
UINT16 EFIAPI IoRead16(UINTN Port)
{
  return BusRead<UINT16>(Space::Io, Port);
}
UINT32 EFIAPI IoRead32(UINTN Port)
{
  return BusRead<UINT32>(Space::Io, Port);
}
UINT64 EFIAPI IoRead64(UINTN Port)
{
  return BusRead<UINT64>(Space::Io, Port);
}
UINT8 EFIAPI IoWrite8(UINTN Port, UINT8 Value)
{
  return BusWrite<UINT8>(Space::Io, Port, Value);
}
UINT16 EFIAPI IoWrite16(UINTN Port, UINT16 Value)
{
  return BusWrite<UINT16>(Space::Io, Port, Value);
}
UINT32 EFIAPI IoWrite32(UINTN Port, UINT32 Value)
{
  return BusWrite<UINT32>(Space::Io, Port, Value);
}
UINT64 EFIAPI IoWrite64(UINTN Port, UINT64 Value)
{
  return BusWrite<UINT64>(Space::Io, Port, Value);
}

VOID EFIAPI IoReadFifo8(UINTN Port, UINTN Count, VOID *Buffer)
{
  ReadFifo<UINT8>(Port, Count, Buffer);
}
VOID EFIAPI IoReadFifo16(UINTN Port, UINTN Count, VOID *Buffer)
{
  ReadFifo<UINT16>(Port, Count, Buffer);
}
VOID EFIAPI IoReadFifo32(UINTN Port, UINTN Count, VOID *Buffer)
{
  ReadFifo<UINT32>(Port, Count, Buffer);
}
VOID EFIAPI IoWriteFifo8(UINTN Port, UINTN Count, VOID *Buffer)
{
  WriteFifo<UINT8>(Port, Count, Buffer);
}
VOID EFIAPI IoWriteFifo16(UINTN Port, UINTN Count, VOID *Buffer)
{
  WriteFifo<UINT16>(Port, Count, Buffer);
}
VOID EFIAPI IoWriteFifo32(UINTN Port, UINTN Count, VOID *Buffer)
{
  WriteFifo<UINT32>(Port, Count, Buffer);
}

UINT8 EFIAPI MmioRead8(UINTN Address)
{
  return BusRead<UINT8>(Space::Mmio, Address);
}
UINT16 EFIAPI MmioRead16(UINTN Address)
{
  return BusRead<UINT16>(Space::Mmio, Address);
}
UINT32 EFIAPI MmioRead32(UINTN Address)
{
  return BusRead<UINT32>(Space::Mmio, Address);
}
UINT64 EFIAPI MmioRead64(UINTN Address)
{
  return BusRead<UINT64>(Space::Mmio, Address);
}
UINT8 EFIAPI MmioWrite8(UINTN Address, UINT8 Value)
{
  return BusWrite<UINT8>(Space::Mmio, Address, Value);
}
UINT16 EFIAPI MmioWrite16(UINTN Address, UINT16 Value)
{
  return BusWrite<UINT16>(Space::Mmio, Address, Value);
}
UINT32 EFIAPI MmioWrite32(UINTN Address, UINT32 Value)
{
  return BusWrite<UINT32>(Space::Mmio, Address, Value);
}
UINT64 EFIAPI MmioWrite64(UINTN Address, UINT64 Value)
{
  return BusWrite<UINT64>(Space::Mmio, Address, Value);
}
}
