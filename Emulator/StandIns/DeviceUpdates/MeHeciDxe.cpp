/** @file
  The chip maker's HECI interface on the emulated board: messages go to the
  board's ME model as they are and its answers come back whole. A blocking
  read waits up to 20 seconds for an answer (the ME may be busy with an
  update); a message too long for the caller's buffer is refused. Only
  device 0 exists.
**/

#include <BoardModel/BoardState.h>
#include <BoardModel/MeHost.h>

#include "../../DeviceModels/BoardRegisterFilterLib/SharedState.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/MeInterface.h>
}

namespace {

// Offers the HECI protocol on top of the board's ME model. The protocol's members are thin
// wrappers: Send and Receive check the arguments and find the shared board state anew on each
// call, so this driver keeps no message state of its own. The entry point installs the protocol
// only when the board has an ME.
constexpr UINT32 kDevice = 0;
constexpr UINTN kPollStallUs = 1000;
// 20000 waits of 1000 microseconds make the 20 seconds.
constexpr UINTN kBlockingPolls = 20000;

EFI_STATUS Send(UINT32 Device, CONST UINT32 *Message, UINT32 Length, UINT8 HostAddress, UINT8 MeAddress)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if ((Device != kDevice) || (Message == nullptr) || (State == nullptr)) {
    return EFI_DEVICE_ERROR;
  }
  return Zr::Board::MeHostSend(*State, HostAddress, MeAddress, reinterpret_cast<CONST UINT8 *>(Message), Length)
           ? EFI_SUCCESS
           : EFI_DEVICE_ERROR;
}

EFI_STATUS Receive(UINT32 Device, BOOLEAN Blocking, UINT32 *Buffer, UINT32 *Length)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if ((Device != kDevice) || (Buffer == nullptr) || (Length == nullptr) || (State == nullptr)) {
    return EFI_DEVICE_ERROR;
  }
  for (UINTN Poll = 0;; Poll++) {
    UINT32 Size = 0;
    // *Length is the buffer's capacity on entry and is overwritten only when the function returns
    // with a message or a size. Each retry therefore still offers the full capacity.
    switch (Zr::Board::MeHostReceive(*State, reinterpret_cast<UINT8 *>(Buffer), *Length, &Size, nullptr)) {
    case Zr::Board::MeAnswer::Message: *Length = Size; return EFI_SUCCESS;
    case Zr::Board::MeAnswer::TooLong: *Length = Size; return EFI_BUFFER_TOO_SMALL;
    case Zr::Board::MeAnswer::None: break;
    }
    // A non-blocking call asks once and leaves. A blocking one asks again after its last wait, so
    // an answer that arrives during that wait is still returned.
    if (!Blocking || (Poll >= kBlockingPolls)) {
      return EFI_TIMEOUT;
    }
    gBS->Stall(kPollStallUs);
  }
}

EFI_STATUS EFIAPI SendWithAck(UINT32 Device, UINT32 *Message, UINT32 Length, UINT32 *ResponseLength, UINT8 HostAddress,
                              UINT8 MeAddress)
{
  // Checked before sending, so that no request reaches the ME when its answer could not be
  // delivered.
  if (ResponseLength == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = Send(Device, Message, Length, HostAddress, MeAddress);
  // The answer overwrites the request in the same buffer. *ResponseLength must hold the buffer's
  // capacity in bytes on entry, which may be larger than the request's Length.
  return EFI_ERROR(Status) ? Status : Receive(Device, TRUE, Message, ResponseLength);
}

EFI_STATUS EFIAPI ReadMessage(UINT32 Device, UINT32 Blocking, UINT32 *Buffer, UINT32 *Length)
{
  return Receive(Device, Blocking != 0, Buffer, Length);
}

EFI_STATUS EFIAPI SendMessage(UINT32 Device, UINT32 *Message, UINT32 Length, UINT8 HostAddress, UINT8 MeAddress)
{
  return Send(Device, Message, Length, HostAddress, MeAddress);
}

EFI_STATUS EFIAPI ResetInterface(UINT32 Device)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if ((Device != kDevice) || (State == nullptr)) {
    return EFI_DEVICE_ERROR;
  }
  Zr::Board::MeHostReset(*State);
  DEBUG((DEBUG_INFO, "ZR-HECI interface reset\n"));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetMeMode(UINT32 *Mode)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if ((Mode == nullptr) || (State == nullptr) || !State->Me.Present) {
    return EFI_DEVICE_ERROR;
  }
  *Mode = Zr::Board::MeHostMode(*State);
  return EFI_SUCCESS;
}

// Fills the four slots that have no model here; it reads no arguments and changes nothing.
EFI_STATUS EFIAPI NotCalled()
{
  return EFI_UNSUPPORTED;
}

constinit ZR_ME_INTERFACE_PROTOCOL mHeci = {
  SendWithAck, ReadMessage, SendMessage, ResetInterface, {NotCalled, NotCalled, NotCalled, NotCalled}, GetMeMode};

}  // namespace

extern "C" EFI_STATUS EFIAPI MeHeciDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if ((State == nullptr) || !State->Me.Present) {
    return EFI_UNSUPPORTED;  // a board without an ME has no HECI
  }
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gZrMeInterfaceProtocolGuid, EFI_NATIVE_INTERFACE, &mHeci);
}
