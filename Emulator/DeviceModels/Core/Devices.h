/** @file
  The devices behind the board's bus. Each works on its own section of the
  board state; the bus decodes addresses and widths for them.
**/

#ifndef ZR_BOARD_DEVICES_H_
#define ZR_BOARD_DEVICES_H_

#include <BoardModel/BoardState.h>

namespace Zr::Board {

// Embedded controller, ports 0x62 and 0x66.
constexpr UINT16 kEcDataPort = 0x62;
constexpr UINT16 kEcCommandPort = 0x66;
UINT8 EcRead(EcState &Ec, UINT16 Port);
VOID EcWrite(EcState &Ec, EcCtNumberState &Ct, PdState &Pd, UINT16 Port, UINT8 Value);

// Upper CMOS bank, ports 0x72 and 0x73.
constexpr UINT16 kCmosIndexPort = 0x72;
constexpr UINT16 kCmosDataPort = 0x73;
UINT8 CmosRead(ExtCmosState &Cmos, UINT16 Port);
VOID CmosWrite(ExtCmosState &Cmos, UINT16 Port, UINT8 Value);
VOID CmosReset(ExtCmosState &Cmos);

// The keyboard controller's EC-version answer, ports 0x60 and 0x64. Only
// single-byte accesses of that exchange are claimed (TRUE); the rest belong
// to the real controller.
constexpr UINT16 kKbcDataPort = 0x60;
constexpr UINT16 kKbcStatusPort = 0x64;
BOOLEAN KbcRead(KbcState &Kbc, UINT16 Port, UINT8 *Value);
BOOLEAN KbcWrite(KbcState &Kbc, UINT16 Port, UINT8 Value);
BOOLEAN KbcTakeReleasedWrite(KbcState &Kbc, UINT16 *Port, UINT8 *Value);
VOID KbcReset(KbcState &Kbc);

// PCH series of the pad layout.
constexpr UINT8 kSeriesH = ZR_BOARD_SERIES_H;
constexpr UINT8 kSeriesLp = ZR_BOARD_SERIES_LP;

// LPC bridge 00:1F.0: identity only; writes are dropped.
UINT8 LpcReadConfig(const PchState &Pch, UINT32 Offset);
VOID LpcReset(PchState &Pch);

// P2SB 00:1F.1 and its sideband message interface.
UINT64 P2sbReadConfig(const PchState &Pch, UINT32 Offset, UINT32 Width);
VOID P2sbWriteConfig(PchState &Pch, UINT32 Offset, UINT32 Width, UINT64 Value);
VOID P2sbReset(PchState &Pch);

// Private configuration space of the GPIO communities. Lock registers take
// writes only from a sideband message.
enum class PcrPath : UINT8 { Mmio, Sideband };
BOOLEAN PcrHolds(UINT8 PortId, UINT32 Offset);
UINT32 PcrRead32(const PchState &Pch, UINT8 PortId, UINT32 Offset);
VOID PcrWrite32(PchState &Pch, UINT8 PortId, UINT32 Offset, UINT32 Value, PcrPath Path);

// Management engine: configuration space of 00:16.0 (its host interface
// is BoardModel/MeHost.h).
UINT64 MeReadConfig(const MeState &Me, UINT32 Offset, UINT32 Width);

// PD controllers: the EC's mailbox at ports 0x244-0x25F and its handshake
// register 0x65 (the flash is BoardModel/PdHost.h).
constexpr UINT16 kPdMailboxFirstPort = 0x244;
constexpr UINT8 kEcHandshakeRegister = 0x65;
BOOLEAN PdOwnsPort(UINT16 Port);
UINT8 PdMailboxRead(PdState &Pd, UINT16 Port);
VOID PdMailboxWrite(PdState &Pd, UINT16 Port, UINT8 Value);
VOID PdHandshake(EcState &Ec, PdState &Pd, UINT8 Value);

}  // namespace Zr::Board

#endif
