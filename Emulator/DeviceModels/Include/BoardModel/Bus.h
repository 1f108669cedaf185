/** @file
  The board's device models as one bus: every port or MMIO access that a
  model owns is answered from the shared board state. Used by the board's
  register filter in PEI, DXE and SMM, and by the host tests.
**/

#ifndef ZR_BOARD_MODEL_BUS_H_
#define ZR_BOARD_MODEL_BUS_H_

#include <Zr/Cxx.h>

namespace Zr::Board {

struct BoardState;  // BoardModel/BoardState.h

enum class Space : UINT8 { Io = 0, Mmio = 1 };

/// TRUE when a model owns Address, whatever the state holds. Callers use it
/// to leave every other access alone before they look for the state. The
/// keyboard controller's ports are only candidates: Read and Write claim
/// them just during the exchange that the model serves.
BOOLEAN Owns(Space Kind, UINT64 Address);

/// TRUE when a model owns Address; Value receives Width (1, 2, 4, 8) bytes.
BOOLEAN Read(BoardState &State, Space Kind, UINT64 Address, UINT32 Width, UINT64 *Value);

/// TRUE when a model owns Address and took the write.
BOOLEAN Write(BoardState &State, Space Kind, UINT64 Address, UINT32 Width, UINT64 Value);

/// A port write that a model held back until the next access showed it was
/// not its own. The caller makes it on the hardware before that access (the
/// one Read or Write just declined or took). FALSE when there is none.
BOOLEAN TakeReleasedWrite(BoardState &State, UINT16 *Port, UINT8 *Value);

/// Puts a fresh board into State: layout tag, default devices, no faults.
VOID Reset(BoardState &State);

/// TRUE when State carries this layout. Anything else (a state never
/// prepared, another layout, memory that is not the board's) is not touched.
BOOLEAN HasLayout(const BoardState &State);

}  // namespace Zr::Board

#endif
