/** @file
  The platform's list of PD controllers, made from the board's PD models
  once at load: each present controller becomes one record.
**/

#include <BoardModel/BoardState.h>
#include <BoardModel/PdHost.h>

#include "../../DeviceModels/BoardRegisterFilterLib/SharedState.h"
#include "UpdateManager.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/PdControllerInventory.h>
}

namespace {

// Copies the board's PD controller models into a static array and publishes it through a protocol.
// Callers of GetControllers receive a pointer to that array, not a copy, so they must not free it,
// and what they write there is seen by the next caller.
constinit ZR_PD_CONTROLLER_RECORD mRecords[ZR_BOARD_PD_CONTROLLERS] = {};
constinit UINTN mCount = 0;

EFI_STATUS EFIAPI GetControllers(UINTN *Count, ZR_PD_CONTROLLER_RECORD **Records)
{
  if ((Count == nullptr) || (Records == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Count = mCount;
  *Records = mRecords;
  return EFI_SUCCESS;
}

constinit ZR_PD_CONTROLLER_INVENTORY_PROTOCOL mInventory = {GetControllers};

}  // namespace

// Call this once: mCount is not reset, and mRecords has room for a single pass over the
// controllers.
VOID InstallPdInventory()
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  if (State == nullptr) {
    return;
  }
  for (UINTN Index = 0; Index < ZR_BOARD_PD_CONTROLLERS; Index++) {
    Zr::Board::PdControllerState *Controller = Zr::Board::PdController(*State, Index);
    // Controllers are expected without gaps; one behind an empty index would not be listed.
    if (Controller == nullptr) {
      break;
    }
    ZR_PD_CONTROLLER_RECORD &Record = mRecords[mCount++];
    CopyMem(&Record.DeviceGuid, Controller->DeviceGuid, sizeof Record.DeviceGuid);
    CopyMem(Record.Name, Controller->Name, sizeof Controller->Name);
    // The last copied byte becomes the terminator, so a name that fills the model's field loses
    // its final character.
    Record.Name[sizeof Controller->Name - 1] = '\0';
    // The first byte is the high one: 0x12 and 0x34 give 0x1234.
    Record.Version = static_cast<UINT32>(Controller->Version[0]) << 8 | Controller->Version[1];
    CopyMem(&Record.Location, Controller->Location, sizeof Record.Location);
    Record.ModuleType = Controller->ModuleType;
    Record.I2cAddress = Controller->I2cAddress;
    Record.Kind = Controller->Kind;
    Record.SiliconId = Controller->SiliconId;
    Record.EcHandshake = Controller->EcHandshake;
    Record.SingleImage = Controller->SingleImage;
    Record.ImageState = Controller->ImageState;
  }
  if (mCount == 0) {
    return;  // a board without PD controllers has no list
  }
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrPdControllerInventoryProtocolGuid, EFI_NATIVE_INTERFACE, &mInventory);
  DEBUG((DEBUG_INFO, "ZR-PD inventory of %u controller(s)\n", (UINT32)mCount));
}
