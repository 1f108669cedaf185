/** @file
  RegisterFilterLib for the board's own modules: port and MMIO accesses that
  a device model owns are served from the shared board state; everything
  else, and every MSR, goes to the hardware. When the shared state cannot be
  found, owned accesses go to the hardware too, which on QEMU answers like
  an absent device.

  Nothing here may use IoLib or DebugLib: both come back through this filter.
**/

#include <BoardModel/Bus.h>

#include "SharedState.h"

extern "C" {
#include <Library/RegisterFilterLib.h>
}

namespace {

using Zr::Board::BoardState;
using Zr::Board::Space;

UINT32 BytesOf(FILTER_IO_WIDTH Width)
{
  switch (Width) {
  case FilterWidth8: return 1;
  case FilterWidth16: return 2;
  case FilterWidth32: return 4;
  case FilterWidth64: return 8;
  }
  return 0;
}

UINT64 Load(FILTER_IO_WIDTH Width, const VOID *Buffer)
{
  switch (Width) {
  case FilterWidth8: return *static_cast<const UINT8 *>(Buffer);
  case FilterWidth16: return *static_cast<const UINT16 *>(Buffer);
  case FilterWidth32: return *static_cast<const UINT32 *>(Buffer);
  case FilterWidth64: return *static_cast<const UINT64 *>(Buffer);
  }
  return 0;
}

VOID Store(FILTER_IO_WIDTH Width, VOID *Buffer, UINT64 Value)
{
  switch (Width) {
  case FilterWidth8: *static_cast<UINT8 *>(Buffer) = static_cast<UINT8>(Value); break;
  case FilterWidth16: *static_cast<UINT16 *>(Buffer) = static_cast<UINT16>(Value); break;
  case FilterWidth32: *static_cast<UINT32 *>(Buffer) = static_cast<UINT32>(Value); break;
  case FilterWidth64: *static_cast<UINT64 *>(Buffer) = Value; break;
  }
}

VOID Out8(UINT16 Port, UINT8 Value)
{
  __asm__ __volatile__("outb %b0, %w1" : : "a"(Value), "Nd"(Port));
}

/// A write the models held back and then found not to be theirs goes to the
/// hardware now, ahead of the access being filtered.
VOID ReplayReleasedWrite(BoardState &State)
{
  UINT16 Port = 0;
  UINT8 Value = 0;
  if (Zr::Board::TakeReleasedWrite(State, &Port, &Value)) {
    Out8(Port, Value);
  }
}

/// TRUE when the models answered the read; the value is then in Buffer.
BOOLEAN ServeRead(Space Kind, FILTER_IO_WIDTH Width, UINTN Address, VOID *Buffer)
{
  if (!Zr::Board::Owns(Kind, Address)) {
    return FALSE;
  }
  BoardState *State = Zr::Board::LocateSharedState();
  if (State == nullptr) {
    return FALSE;
  }
  UINT64 Value = 0;
  BOOLEAN Served = Zr::Board::Read(*State, Kind, Address, BytesOf(Width), &Value);
  ReplayReleasedWrite(*State);
  if (Served) {
    Store(Width, Buffer, Value);
  }
  return Served;
}

/// TRUE when the models took the write.
BOOLEAN ServeWrite(Space Kind, FILTER_IO_WIDTH Width, UINTN Address, const VOID *Buffer)
{
  if (!Zr::Board::Owns(Kind, Address)) {
    return FALSE;
  }
  BoardState *State = Zr::Board::LocateSharedState();
  if (State == nullptr) {
    return FALSE;
  }
  BOOLEAN Served = Zr::Board::Write(*State, Kind, Address, BytesOf(Width), Load(Width, Buffer));
  ReplayReleasedWrite(*State);
  return Served;
}

}  // namespace

// A TRUE answer of a FilterBefore* function lets the real access happen.

extern "C" BOOLEAN EFIAPI FilterBeforeIoRead(FILTER_IO_WIDTH Width, UINTN Address, VOID *Buffer)
{
  return !ServeRead(Space::Io, Width, Address, Buffer);
}

extern "C" VOID EFIAPI FilterAfterIoRead(FILTER_IO_WIDTH, UINTN, VOID *) {}

extern "C" BOOLEAN EFIAPI FilterBeforeIoWrite(FILTER_IO_WIDTH Width, UINTN Address, VOID *Buffer)
{
  return !ServeWrite(Space::Io, Width, Address, Buffer);
}

extern "C" VOID EFIAPI FilterAfterIoWrite(FILTER_IO_WIDTH, UINTN, VOID *) {}

extern "C" BOOLEAN EFIAPI FilterBeforeMmIoRead(FILTER_IO_WIDTH Width, UINTN Address, VOID *Buffer)
{
  return !ServeRead(Space::Mmio, Width, Address, Buffer);
}

extern "C" VOID EFIAPI FilterAfterMmIoRead(FILTER_IO_WIDTH, UINTN, VOID *) {}

extern "C" BOOLEAN EFIAPI FilterBeforeMmIoWrite(FILTER_IO_WIDTH Width, UINTN Address, VOID *Buffer)
{
  return !ServeWrite(Space::Mmio, Width, Address, Buffer);
}

extern "C" VOID EFIAPI FilterAfterMmIoWrite(FILTER_IO_WIDTH, UINTN, VOID *) {}

extern "C" BOOLEAN EFIAPI FilterBeforeMsrRead(UINT32, UINT64 *)
{
  return TRUE;
}

extern "C" VOID EFIAPI FilterAfterMsrRead(UINT32, UINT64 *) {}

extern "C" BOOLEAN EFIAPI FilterBeforeMsrWrite(UINT32, UINT64 *)
{
  return TRUE;
}

extern "C" VOID EFIAPI FilterAfterMsrWrite(UINT32, UINT64 *) {}
