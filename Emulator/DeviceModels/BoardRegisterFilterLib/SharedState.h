/** @file
  Where the board state lives: the shared memory of the board's ivshmem
  device at 00:10.0.
**/

#ifndef ZR_BOARD_SHARED_STATE_H_
#define ZR_BOARD_SHARED_STATE_H_

#include <BoardModel/BoardState.h>

namespace Zr::Board {

/// The board state in the shared memory, or nullptr when the device is
/// missing, its memory lies out of reach or does not hold this layout (the
/// host prepares the state before the boot; firmware never starts one).
BoardState *LocateSharedState();

}  // namespace Zr::Board

#endif
