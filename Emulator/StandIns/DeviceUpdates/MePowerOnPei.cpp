/** @file
  The ME comes up with the platform, before any firmware module asks it
  anything: the board's ME model learns of each power-on here, so that an
  update cut short by the power loss shows as an ME in recovery.
**/

#include <BoardModel/BoardState.h>
#include <BoardModel/MeHost.h>

#include "../../DeviceModels/BoardRegisterFilterLib/SharedState.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/PeimEntryPoint.h>
}

extern "C" EFI_STATUS EFIAPI MePowerOnPeiEntry(EFI_PEI_FILE_HANDLE, CONST EFI_PEI_SERVICES **)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if ((State != nullptr) && State->Me.Present) {
    Zr::Board::MePowerOn(*State);
    DEBUG((DEBUG_INFO, "ZR-ME power on: state %u\n", State->Me.CurrentState));
  }
  return EFI_SUCCESS;
}
