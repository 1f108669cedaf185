/** @file
  The management engine's host interface as the board's HECI driver sees
  it: whole messages in (addresses and body), whole answers out. The model
  speaks the HECI bus messages, MKHI, the firmware-update client, the
  sensor-hub client and the file client, and answers wrong messages with an
  error or not at all, as the ME does.
**/

#ifndef ZR_BOARD_MODEL_ME_HOST_H_
#define ZR_BOARD_MODEL_ME_HOST_H_

#include <Zr/Cxx.h>

namespace Zr::Board {

struct BoardState;  // BoardModel/BoardState.h

/// Takes one message from the host. FALSE when there is no ME.
BOOLEAN MeHostSend(BoardState &State, UINT8 HostAddress, UINT8 MeAddress, CONST UINT8 *Body, UINT32 Length);

enum class MeAnswer : UINT8 { Message, None, TooLong };

/// The next answer: body into Buffer, its length, and the addresses. A
/// body longer than Capacity is dropped (TooLong, *Length its size).
MeAnswer MeHostReceive(BoardState &State, UINT8 *Buffer, UINT32 Capacity, UINT32 *Length, UINT8 *MeAddress);

/// The host reset its interface: answers and connections are dropped.
VOID MeHostReset(BoardState &State);

/// The platform powered on: an update that was running when the power went
/// is lost, which leaves the ME in recovery.
VOID MePowerOn(BoardState &State);

/// The ME's mode as the host interface reports it (0 normal).
UINT32 MeHostMode(const BoardState &State);

}  // namespace Zr::Board

#endif
