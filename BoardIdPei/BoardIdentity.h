/** @file
  What the board straps and the discrete GPU select: the platform id, the
  board word and the fan/thermal table. Pure functions, no hardware.
**/

#ifndef BOARD_ID_PEI_BOARD_IDENTITY_H_
#define BOARD_ID_PEI_BOARD_IDENTITY_H_

#include <Zr/Cxx.h>

namespace BoardId {

struct BoardIdentity {
  UINT32 PlatformId;
  UINT16 BoardId;
};

/// The identity of strap value S0 + 2 S1 + 4 S2; FALSE for other boards.
BOOLEAN IdentityFromStraps(UINT32 StrapValue, BoardIdentity *Identity);

/// The discrete GPU as the thermal table sees it.
struct DgpuFacts {
  BOOLEAN Present;
  UINT16 DeviceId;
};

/// The three thermal PCDs of a board, when it has them.
struct ThermalParams {
  BOOLEAN Set;
  UINT32 A;
  UINT32 B;
  UINT32 C;
};

/// Fills the 372-byte table (zeroed by the caller) and says which PCDs to set.
VOID BuildThermalTable(Zr::MutableByteView Table, UINT32 PlatformId, DgpuFacts Gpu, UINT8 TjMax, ThermalParams *Params);

}  // namespace BoardId

#endif
