/** @file
  The PD controllers: their flash (image checked by its metadata table and
  checksum, version taken from its version record), the EC's I/O mailbox
  at ports 0x244-0x25F that reads a controller's device mode, and the EC's
  handshake register 0x65, which the EC firmware takes (it reads 0 again)
  unless it is held busy.
**/

#include <BoardModel/PdHost.h>

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT8 kMailboxBusy = 0x01;
constexpr UINT16 kTableSignature = 0x4359;

// Metadata tables of the two layouts, as offsets into the payload.
struct Table {
  UINT32 Signature, LastRow, Count, Checksum, RowSize;
};
constexpr Table kSingle = {0x3FD6, 0x3FC5, 0x3FC9, 0x3FC0, 64};
constexpr Table kDualB = {0x1FED6, 0x1FEC5, 0x1FEC9, 0x1FEC0, 256};
constexpr UINT32 kVersionRecord = 216;

UINT32 Read(Zr::ByteView Bytes, UINT32 Offset, UINT32 Size)
{
  if (!Bytes.Holds(Offset, Size)) {
    return 0;
  }
  UINT32 Value = 0;
  for (UINT32 Index = 0; Index < Size; Index++) {
    Value |= static_cast<UINT32>(Bytes[Offset + Index]) << (8 * Index);
  }
  return Value;
}

/// The start of the image that Fields describes when its table and checksum
/// hold; FALSE otherwise.
BOOLEAN CheckedStart(Zr::ByteView Payload, const Table &Fields, UINTN *Start)
{
  if (Read(Payload, Fields.Signature, 2) != kTableSignature) {
    return FALSE;
  }
  UINTN First = (Read(Payload, Fields.LastRow, 2) + 1) * Fields.RowSize;
  UINT32 Count = Read(Payload, Fields.Count, 4);
  if (!Payload.Holds(First, Count) || !Payload.Holds(First + kVersionRecord, 16)) {
    return FALSE;
  }
  UINT8 Sum = 0;
  for (UINTN Index = 0; Index < Count; Index++) {
    Sum = static_cast<UINT8>(Sum + Payload[First + Index]);
  }
  *Start = First;
  return static_cast<UINT8>(0u - Sum) == Read(Payload, Fields.Checksum, 1);
}

}  // namespace

PdControllerState *PdController(BoardState &State, UINTN Index)
{
  for (PdControllerState &Controller : State.Pd.Controllers) {
    if (Controller.Present && (Index-- == 0)) {
      return &Controller;
    }
  }
  return nullptr;
}

EFI_STATUS PdFlash(PdControllerState &Controller, Zr::ByteView Payload, UINT32 *Detail)
{
  Controller.Attempts++;
  Controller.Progress = 0;
  UINTN Start = 0;
  if (!CheckedStart(Payload, Controller.SingleImage ? kSingle : kDualB, &Start)) {
    *Detail = 2;
    return EFI_VOLUME_CORRUPTED;
  }
  if (Controller.FaultFlash != 0) {
    *Detail = Controller.FaultFlash;
    return EFI_DEVICE_ERROR;
  }
  UINT8 Packed = Payload[Start + kVersionRecord + 15];
  Controller.Version[0] = static_cast<UINT16>(Packed >> 4);
  Controller.Version[1] = static_cast<UINT16>(Packed & 0x0F);
  Controller.Version[2] = 0;
  Controller.Version[3] = Payload[Start + kVersionRecord + 14];
  Controller.ImageState = 2;
  Controller.DeviceMode = 0;
  Controller.Flashes++;
  *Detail = 0;
  return EFI_SUCCESS;
}

UINT8 PdFlashProgress(PdControllerState &Controller)
{
  Controller.Progress = static_cast<UINT8>((Controller.Progress >= 75) ? 100 : Controller.Progress + 25);
  return Controller.Progress;
}

UINT8 PdMailboxRead(PdState &Pd, UINT16 Port)
{
  return Pd.Mailbox[Port - kPdMailboxFirstPort];
}

VOID PdMailboxWrite(PdState &Pd, UINT16 Port, UINT8 Value)
{
  Pd.Mailbox[Port - kPdMailboxFirstPort] = Value;
  if ((Port != kPdMailboxFirstPort) || ((Value & kMailboxBusy) == 0)) {
    return;
  }
  // A device-mode request: 0x245 the 7-bit address; the answer goes to 0x248.
  UINT8 Address = Pd.Mailbox[1];
  Pd.Mailbox[4] = 0xFF;
  for (const PdControllerState &Controller : Pd.Controllers) {
    if (Controller.Present && ((Controller.I2cAddress >> 1) == Address) && (Pd.Mailbox[2] == 1)) {
      Pd.Mailbox[4] = Controller.DeviceMode;
    }
  }
  Pd.Mailbox[0] = static_cast<UINT8>(Value & ~kMailboxBusy);
}

BOOLEAN PdOwnsPort(UINT16 Port)
{
  return (Port >= kPdMailboxFirstPort) && (Port < kPdMailboxFirstPort + ZR_BOARD_PD_MAILBOX_SIZE);
}

VOID PdHandshake(EcState &Ec, PdState &Pd, UINT8 Value)
{
  Pd.Handshakes[Pd.HandshakeCount % ZR_BOARD_PD_HANDSHAKE_LOG] = Value;
  Pd.HandshakeCount++;
  Ec.Ram[kEcHandshakeRegister] = Pd.HandshakeBusy ? Value : 0;
}

}  // namespace Zr::Board
