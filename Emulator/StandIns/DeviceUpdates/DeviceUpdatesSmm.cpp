/** @file
  The platform's SMM handlers of the device updates on the emulated board.

  ME recovery state: keeps the state of an ME update across resets in the
  variable ZrMeRecoveryState (bytes: state, second state, reset wanted) and
  answers the four commands. Every state change is logged as
  "ZR-MESTATE <old> -> <new>".

  PD flash ("CFWI"): flashes the image it is handed into the board's PD
  controller that the request's record names (by its I2C address), reads
  the progress and the controller's version. Logged as
  "ZR-PDFLASH command=C address=A: status detail=D".
**/

#include <BoardModel/BoardState.h>
#include <BoardModel/PdHost.h>

#include "../../DeviceModels/BoardRegisterFilterLib/SharedState.h"

extern "C" {
#include <Guid/MeRecoveryStateMessage.h>
#include <Guid/PdFlashRequest.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmVariable.h>
}

namespace {

// Registers two SMI handlers, one for the ME recovery state kept in a variable and one for
// flashing PD controllers. Each checks the size and place of the communication buffer, works on a
// local copy of the message, and writes the answer back into the buffer. The command's result
// travels in the message's Status field, while the handler itself returns EFI_SUCCESS even for a
// message it ignores. The entry point looks up the variable protocol before registering the
// handlers, and the recovery state depends on it.
constexpr EFI_GUID kStateVendor = {0x3E1C9B52, 0x7A4D, 0x4F08, {0x9B, 0x6E, 0x2C, 0x51, 0xD8, 0x07, 0xA3, 0x4F}};
// Non-volatile storage carries the state across resets. Without the runtime attribute the variable
// is not visible once boot services have ended.
constexpr UINT32 kStateAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINTN kImageHeaderSize = 288;

// These bytes are the variable's stored format. A change of size or order would misread or reject
// a state that is already saved.
struct StoredState {
  UINT8 State;
  UINT8 SecondState;
  UINT8 ResetWanted;
};

constinit EFI_SMM_VARIABLE_PROTOCOL *mVariables = nullptr;

// The name is a writable array because the variable protocol takes a non-const pointer.
CHAR16 *StateName()
{
  static CHAR16 Name[] = {'Z', 'r', 'M', 'e', 'R', 'e', 'c', 'o', 'v', 'e', 'r', 'y', 'S', 't', 'a', 't', 'e', 0};
  return Name;
}

EFI_STATUS LoadState(StoredState *Stored)
{
  ZeroMem(Stored, sizeof *Stored);
  if (mVariables == nullptr) {
    return EFI_NOT_READY;
  }
  UINTN Size = sizeof *Stored;
  EFI_STATUS Status =
    mVariables->SmmGetVariable(StateName(), const_cast<EFI_GUID *>(&kStateVendor), nullptr, &Size, Stored);
  return (Status == EFI_NOT_FOUND) ? EFI_SUCCESS : Status;  // never set: state 0
}

EFI_STATUS EFIAPI OnMeRecoveryState(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  // A message that fails these checks is left untouched, so the caller sees its own Status value
  // unchanged. The range check keeps the answer from being written into SMRAM.
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) ||
      (*CommBufferSize != sizeof(ZR_ME_RECOVERY_STATE_MESSAGE)) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), *CommBufferSize)) {
    return EFI_SUCCESS;
  }
  ZR_ME_RECOVERY_STATE_MESSAGE Message;
  // The command is read from this copy, so a later change to the caller's memory cannot alter it
  // halfway.
  CopyMem(&Message, CommBuffer, sizeof Message);
  StoredState Stored;
  Message.Status = LoadState(&Stored);
  if (!EFI_ERROR(Message.Status)) {
    switch (Message.Command) {
    case ZR_ME_RECOVERY_GET_STATE: Message.State = Stored.State; break;
    case ZR_ME_RECOVERY_GET_SECOND_STATE: Message.State = Stored.SecondState; break;
    case ZR_ME_RECOVERY_QUERY_RESET: Message.ResetNeeded = (Message.Argument != 0) && (Stored.ResetWanted != 0); break;
    case ZR_ME_RECOVERY_SET_STATE: {
      DEBUG((DEBUG_INFO, "ZR-MESTATE %u -> %u\n", Stored.State, Message.NewState));
      // Only the first byte changes; the other two are written back as loaded.
      Stored.State = Message.NewState;
      Message.Status = mVariables->SmmSetVariable(StateName(), const_cast<EFI_GUID *>(&kStateVendor), kStateAttributes,
                                                  sizeof Stored, &Stored);
      break;
    }
    default: Message.Status = EFI_UNSUPPORTED; break;
    }
  }
  CopyMem(CommBuffer, &Message, sizeof Message);
  return EFI_SUCCESS;
}

Zr::Board::PdControllerState *ControllerOf(CONST ZR_PD_CONTROLLER_RECORD &Record)
{
  Zr::Board::BoardState *State = Zr::Board::LocateSharedState();
  // The walk ends at the first index without a controller, so a null result means either no match
  // or no shared board state.
  for (UINTN Index = 0; State != nullptr; Index++) {
    Zr::Board::PdControllerState *Controller = Zr::Board::PdController(*State, Index);
    if ((Controller == nullptr) || (Controller->I2cAddress == Record.I2cAddress)) {
      return Controller;
    }
  }
  return nullptr;
}

EFI_STATUS FlashController(ZR_PD_FLASH_REQUEST &Request, Zr::Board::PdControllerState &Controller)
{
  UINTN Address = static_cast<UINTN>(Request.ImageAddress);
  UINTN Size = static_cast<UINTN>(Request.ImageSize);
  // The payload starts after the 288-byte header, so a size of 289 is the smallest accepted and
  // leaves one byte. The test also keeps the subtraction below from wrapping. Comparing the 64-bit
  // size with MAX_UINTN catches a value that the cast would have cut short.
  if ((Address == 0) || (Size <= kImageHeaderSize) || (Request.ImageSize > MAX_UINTN) ||
      !SmmIsBufferOutsideSmmValid(Address, Size)) {
    Request.DetailCode = 4;
    return EFI_INVALID_PARAMETER;
  }
  // The image is the caller's memory: it is copied nowhere and read once.
  Zr::ByteView Payload(reinterpret_cast<CONST UINT8 *>(Address) + kImageHeaderSize, Size - kImageHeaderSize);
  UINT32 Detail = 0;
  EFI_STATUS Status = Zr::Board::PdFlash(Controller, Payload, &Detail);
  Request.DetailCode = Detail;
  return Status;
}

EFI_STATUS EFIAPI OnPdFlash(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  // CommBuffer points at the Signature field, not at the start of the request. The fields before
  // it are reached by stepping back kHeader bytes, so the range check covers the whole structure
  // from there.
  constexpr UINTN kHeader = OFFSET_OF(ZR_PD_FLASH_REQUEST, Signature);
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) || (*CommBufferSize != ZR_PD_FLASH_MESSAGE_LENGTH) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer) - kHeader, sizeof(ZR_PD_FLASH_REQUEST))) {
    return EFI_SUCCESS;
  }
  ZR_PD_FLASH_REQUEST Request;
  CopyMem(&Request, static_cast<UINT8 *>(CommBuffer) - kHeader, sizeof Request);
  Zr::Board::PdControllerState *Controller =
    (Request.Signature == ZR_PD_FLASH_SIGNATURE) ? ControllerOf(Request.Controller) : nullptr;
  Request.DetailCode = 0;
  if (Controller == nullptr) {
    // A wrong signature and an unknown I2C address get the same answer.
    Request.Status = EFI_NOT_FOUND;
    Request.DetailCode = 13;
  } else {
    switch (Request.Command) {
    case ZR_PD_FLASH_START: Request.Status = FlashController(Request, *Controller); break;
    case ZR_PD_FLASH_READ_PROGRESS:
      Request.Progress = Zr::Board::PdFlashProgress(*Controller);
      Request.Status = EFI_SUCCESS;
      break;
    case ZR_PD_FLASH_READ_VERSION:
      // The length comes from the request's field, so the controller's Version must hold at least
      // that many bytes.
      CopyMem(Request.Version, Controller->Version, sizeof Request.Version);
      Request.Status = EFI_SUCCESS;
      break;
    default: Request.Status = EFI_UNSUPPORTED; break;
    }
  }
  DEBUG((DEBUG_INFO, "ZR-PDFLASH command=%u address=0x%02x: %r detail=%u\n", Request.Command,
         Request.Controller.I2cAddress, Request.Status, Request.DetailCode));
  // Only the answer fields go back.
  auto *Out = reinterpret_cast<ZR_PD_FLASH_REQUEST *>(static_cast<UINT8 *>(CommBuffer) - kHeader);
  Out->Progress = Request.Progress;
  Out->Status = Request.Status;
  CopyMem(Out->Version, Request.Version, sizeof Request.Version);
  Out->DetailCode = Request.DetailCode;
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI DeviceUpdatesSmmEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  // The result is not checked: without the protocol mVariables stays null, LoadState answers
  // EFI_NOT_READY, and PD flashing still works.
  gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, reinterpret_cast<VOID **>(&mVariables));
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gSmst->SmiHandlerRegister(OnMeRecoveryState, &gZrMeRecoveryStateSmmGuid, &Handle);
  if (!EFI_ERROR(Status)) {
    Handle = nullptr;
    Status = gSmst->SmiHandlerRegister(OnPdFlash, &gZrPdFlashSmmGuid, &Handle);
  }
  return Status;
}
