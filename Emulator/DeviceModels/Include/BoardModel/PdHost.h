/** @file
  The PD controllers as the platform's inventory and its flash handler see
  them: the controllers' records, and flashing an image into one of them.
**/

#ifndef ZR_BOARD_MODEL_PD_HOST_H_
#define ZR_BOARD_MODEL_PD_HOST_H_

#include <Zr/Cxx.h>

namespace Zr::Board {

struct BoardState;  // BoardModel/BoardState.h
struct PdControllerState;

/// The present controller Index (in order, gaps skipped), or nullptr.
PdControllerState *PdController(BoardState &State, UINTN Index);

/// Flashes Payload (the image after the update header) into Controller.
/// EFI_SUCCESS, or an error with *Detail the controller's detail code: 2
/// a payload without a valid metadata table or checksum, 9 a flash row
/// that failed (the fault knob).
EFI_STATUS PdFlash(PdControllerState &Controller, Zr::ByteView Payload, UINT32 *Detail);

/// The progress of the last flash; each read moves it on by a quarter.
UINT8 PdFlashProgress(PdControllerState &Controller);

}  // namespace Zr::Board

#endif
